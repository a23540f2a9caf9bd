#pragma once

// File dialogs that answer at once, in place of Qt's, while they live: each Open dialog and
// save dialog takes the next answer queued for its kind (Cancel when none is left) and is noted
// with what it was asked.

#include "ui/document_controller.h"
#include "ui/file_dialogs.h"

#include <deque>
#include <vector>

namespace support {

class AnsweringDialogs : public ui::FileDialogs {
public:
    AnsweringDialogs() { ui::DocumentController::shared().setFileDialogs(this); }
    ~AnsweringDialogs() override { ui::DocumentController::shared().setFileDialogs(nullptr); }
    AnsweringDialogs(const AnsweringDialogs &) = delete;
    AnsweringDialogs &operator=(const AnsweringDialogs &) = delete;

    ui::DialogAnswer runOpenDialog(const ui::OpenDialogRequest &request) override {
        openRequests.push_back(request);
        return next(openAnswers);
    }
    QWidget *openSaveDialog(const ui::SaveDialogRequest &request,
                            ui::SaveDialogDone done) override {
        saveRequests.push_back(request);
        done(next(saveAnswers));
        return nullptr;
    }

    std::deque<ui::DialogAnswer> openAnswers;
    std::deque<ui::DialogAnswer> saveAnswers;
    std::vector<ui::OpenDialogRequest> openRequests;
    std::vector<ui::SaveDialogRequest> saveRequests;

private:
    static ui::DialogAnswer next(std::deque<ui::DialogAnswer> &answers) {
        if (answers.empty()) return {};
        ui::DialogAnswer answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

} // namespace support
