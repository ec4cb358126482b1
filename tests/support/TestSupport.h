#pragma once

#include "common/Messages.h"
#include "common/ui/FileChooser.h"
#include "common/ui/ModalForm.h"
#include "erp/ErpPasswords.h"
#include "printing/ui/ReportOutput.h"
#include "records/RecordTable.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <deque>
#include <functional>

// Records every message and answers questions from a queue (Yes when empty).
class ScriptedMessages : public Messages {
public:
    struct Shown {
        Kind kind;
        QString caption;
        QString text;
        int buttons;
    };
    Button show(Kind kind, const QString& caption, const QString& text, int buttons, Button def) override {
        shown.append({kind, caption, text, buttons});
        Q_UNUSED(def);
        if (!answers.empty()) {
            const Button b = answers.front();
            answers.pop_front();
            return b;
        }
        return (buttons & Yes) ? Yes : Ok;
    }
    QStringList texts() const {
        QStringList t;
        for (const auto& s : shown)
            t << s.text;
        return t;
    }
    QList<Shown> shown;
    std::deque<Button> answers;
};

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

// A credential store in memory; `reachable` false acts as a machine without one.
class MemoryCredentials : public CredentialStore {
public:
    std::optional<QString> read(const QString& key) override {
        if (!reachable || !secrets.contains(key)) return std::nullopt;
        return secrets.value(key);
    }
    bool write(const QString& key, const QString& secret) override {
        if (!reachable) return false;
        secrets.insert(key, secret);
        return true;
    }
    void remove(const QString& key) override { secrets.remove(key); }
    bool reachable = true;
    QHash<QString, QString> secrets;
};

// A fresh program folder for one test, named by VELKORA_PROGRAM_DIR.
class TempProgramFolder {
public:
    TempProgramFolder() { qputenv("VELKORA_PROGRAM_DIR", m_dir.path().toUtf8()); }
    QString path() const { return m_dir.path() + u'/'; }
    QString file(const QString& name) const { return path() + name; }

private:
    QTemporaryDir m_dir;
};

inline void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(path));
    f.write(bytes);
}

inline QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// One field of every stored record, as the grid shows it.
inline QStringList column(RecordTable& t, Field f) {
    QStringList out;
    for (int r = 0; r < t.recordCount(); ++r)
        out << t.rowAt(r).display(f);
    return out;
}
