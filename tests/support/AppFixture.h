#pragma once

#include "UiTestSupport.h"
#include "app/ui/AppWindows.h"
#include "printing/ui/Tyazici_sec.h"
#include "records/ui/Tgrup_islemleri.h"
#include "records/ui/Tinput_form.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <memory>

// One started program in its own program folder.
struct App {
    TempProgramFolder dir;
    ScriptedMessages messages;
    ScriptedModal modal;
    ScriptedFiles files;
    RecordingOutput output;
    MemoryCredentials credentials;
    std::unique_ptr<UiContext> ctx;
    std::unique_ptr<AppWindows> windows;

    explicit App(const QByteArray& ini = {}) {
        if (!ini.isNull()) writeFile(dir.file("barkod_ayarlar.ini"), ini);
    }
    Tbarform& start() {
        ctx =
            std::make_unique<UiContext>(UiContext{messages, modal, files, output, dir.path(), &credentials});
        windows = std::make_unique<AppWindows>(*ctx, QStringList());
        windows->barform().FormShow();
        return windows->barform();
    }
    Tbarform& w() { return windows->barform(); }
    void restart() {
        windows.reset();
        start();
    }
    // Answers the next input window with the text, by OK or cancel.
    void typeIntoInput(const QString& text, bool ok = true) {
        modal.scripts.push_back([text, ok](QDialog& d) {
            auto& f = dynamic_cast<Tinput_form&>(d);
            f.txt_msg->setText(text);
            (ok ? f.btn_ok : f.btn_cancel)->click();
            return ok ? QDialog::Accepted : QDialog::Rejected;
        });
    }
    void chooseGroup(const QString& name) {
        modal.scripts.push_back([name](QDialog& d) {
            auto& g = dynamic_cast<Tgrup_islemleri&>(d);
            g.selectName(name);
            return QDialog::Accepted;
        });
    }
    void addRecord(const QString& nm, const QString& tn = {}) { w().TTAB().appendWithValues({nm, tn}); }
};
