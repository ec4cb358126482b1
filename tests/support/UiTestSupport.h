#pragma once

// Stand-ins for what the windows ask of the user: modal dialogs, file
// dialogs and the preview or printer.
#include "TestSupport.h"
#include "common/ui/FileChooser.h"
#include "common/ui/ModalForm.h"
#include "printing/ui/ReportOutput.h"

#include <QDialog>
#include <deque>
#include <functional>

// Answers modal dialogs from a queue of scripts: each gets the dialog after its
// show logic ran and returns the result; the close logic then runs. A script
// that clicks the dialog's own buttons returns kDialogResult.
class ScriptedModal : public ModalRunner {
public:
    using Script = std::function<int(QDialog&)>;
    static constexpr int kDialogResult = -1;
    int run(QDialog& d) override {
        auto* form = dynamic_cast<ModalForm*>(&d);
        if (form) form->formShow();
        d.setResult(QDialog::Rejected);
        int result = QDialog::Rejected;
        if (!scripts.empty()) {
            result = scripts.front()(d);
            scripts.pop_front();
        }
        if (result == kDialogResult) {
            result = d.result(); // the dialog's buttons already ran its close logic
        } else if (form) {
            form->formClose(result);
        }
        d.setResult(result);
        shownTitles << d.windowTitle();
        return result;
    }
    std::deque<Script> scripts;
    QStringList shownTitles;
};

// Answers file dialogs from a queue of paths (empty: cancelled) and records
// what each dialog showed.
class ScriptedFiles : public FileChooser {
public:
    QString openFile(QWidget*, const FileDialogSpec& spec) override { return next(spec); }
    QString saveFile(QWidget*, const FileDialogSpec& spec) override { return next(spec); }
    std::deque<QString> answers;
    QList<FileDialogSpec> shown;

private:
    QString next(const FileDialogSpec& spec) {
        shown.append(spec);
        if (answers.empty()) return {};
        QString a = answers.front();
        answers.pop_front();
        return a;
    }
};

// Keeps what each preview or print would have shown: the pages as images
// when asked, and the job.
class RecordingOutput : public ReportOutput {
public:
    struct Run {
        bool preview;
        PrintJob job;
        QString printer;
        int copies;
    };
    void preview(QWidget*, const LabelRenderer& labels, ReportSetup& setup) override {
        record(true, labels, setup);
    }
    bool print(QWidget*, const LabelRenderer& labels, ReportSetup& setup, bool) override {
        record(false, labels, setup);
        return true;
    }
    QList<Run> runs;
    std::function<void(const LabelRenderer&)> inspect;

private:
    void record(bool preview, const LabelRenderer& labels, const ReportSetup& setup) {
        runs.append({preview, labels.job(), setup.printerName, setup.copies});
        if (inspect) inspect(labels);
    }
};
