#pragma once

// The event loop, run by hand in the widget tests.

namespace support {

// Delivers the renderers' notifications and pending events; deletes nothing.
void flushEvents();
// Deletes what was scheduled for deletion: closed documents and their windows.
void flushDeletions();

} // namespace support
