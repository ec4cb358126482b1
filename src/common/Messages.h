#pragma once

#include <QString>
#include <functional>

// Every message box of the program goes through this service. The windows
// use the Qt message box; tests install a scripted one.
class Messages {
public:
    enum class Kind { Error, Warning, Information, Confirmation, Plain };
    enum Button { Ok = 0x1, Cancel = 0x2, Yes = 0x4, No = 0x8 };

    virtual ~Messages() = default;

    // Shows the message and returns the button pressed.
    virtual Button show(Kind kind, const QString& caption, const QString& text, int buttons,
                        Button defaultButton) = 0;

    static QString defaultCaption(Kind kind);

    void error(const QString& text) { show(Kind::Error, defaultCaption(Kind::Error), text, Ok, Ok); }
    void warning(const QString& text) { show(Kind::Warning, defaultCaption(Kind::Warning), text, Ok, Ok); }
    void information(const QString& text) {
        show(Kind::Information, defaultCaption(Kind::Information), text, Ok, Ok);
    }
    // A Yes/No question of the given kind; true on Yes.
    bool askYesNo(Kind kind, const QString& text, Button defaultButton = Yes) {
        return show(kind, defaultCaption(kind), text, Yes | No, defaultButton) == Yes;
    }
};

// Runs one user command; an error that escapes it is shown in the standard
// error box and ends that command only. Returns false when it failed.
bool runGuarded(Messages& messages, const std::function<void()>& command);
