#include "QtMessages.h"

#include "common/DisplayText.h"

#include <QMessageBox>
#include <QPushButton>

Messages::Button QtMessages::show(Kind kind, const QString& caption, const QString& text, int buttons,
                                  Button defaultButton) {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    switch (kind) {
    case Kind::Error:
        icon = QMessageBox::Critical;
        break;
    case Kind::Warning:
        icon = QMessageBox::Warning;
        break;
    case Kind::Information:
        icon = QMessageBox::Information;
        break;
    case Kind::Confirmation:
        icon = QMessageBox::Question;
        break;
    case Kind::Plain:
        break;
    }
    QMessageBox box(icon, caption, toDisplayLineBreaks(text), QMessageBox::NoButton, m_parent);
    const std::pair<Button, QMessageBox::StandardButton> map[] = {
        {Ok, QMessageBox::Ok}, {Cancel, QMessageBox::Cancel}, {Yes, QMessageBox::Yes}, {No, QMessageBox::No}};
    for (const auto& [b, sb] : map) {
        if (!(buttons & b)) continue;
        QPushButton* btn = box.addButton(sb);
        btn->setText(b == Ok       ? QStringLiteral("Tamam")
                     : b == Cancel ? QStringLiteral("İptal")
                     : b == Yes    ? QStringLiteral("Evet")
                                   : QStringLiteral("Hayır"));
        if (b == defaultButton) box.setDefaultButton(btn);
    }
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    for (const auto& [b, sb] : map)
        if (clicked && box.standardButton(clicked) == sb) return b;
    return (buttons & No) ? No : (buttons & Cancel) ? Cancel : Ok;
}
