#pragma once

// File panels that answer at once, in place of Qt's dialogs, while they live: each Open panel and
// save sheet takes the next answer queued for its kind (Cancel when none is left) and is noted
// with what it was asked.

#include "ui/document_controller.h"
#include "ui/file_panels.h"

#include <deque>
#include <vector>

namespace support {

class AnsweringPanels : public ui::FilePanels {
public:
    AnsweringPanels() { ui::DocumentController::shared().setFilePanels(this); }
    ~AnsweringPanels() override { ui::DocumentController::shared().setFilePanels(nullptr); }
    AnsweringPanels(const AnsweringPanels &) = delete;
    AnsweringPanels &operator=(const AnsweringPanels &) = delete;

    ui::PanelAnswer runModalOpenPanel(const ui::OpenPanelRequest &request) override {
        openRequests.push_back(request);
        return next(openAnswers);
    }
    QWidget *beginSaveSheet(const ui::SaveSheetRequest &request,
                            ui::SavePanelDidEnd didEnd) override {
        saveRequests.push_back(request);
        didEnd(next(saveAnswers));
        return nullptr;
    }

    std::deque<ui::PanelAnswer> openAnswers;
    std::deque<ui::PanelAnswer> saveAnswers;
    std::vector<ui::OpenPanelRequest> openRequests;
    std::vector<ui::SaveSheetRequest> saveRequests;

private:
    static ui::PanelAnswer next(std::deque<ui::PanelAnswer> &answers) {
        if (answers.empty()) return {};
        ui::PanelAnswer answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

} // namespace support
