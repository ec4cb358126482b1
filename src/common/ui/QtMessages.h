#pragma once

#include "common/Messages.h"

class QWidget;

// Message boxes on screen.
class QtMessages : public Messages {
public:
    explicit QtMessages(QWidget* parent = nullptr) : m_parent(parent) {}
    void setParent(QWidget* parent) { m_parent = parent; }
    Button show(Kind kind, const QString& caption, const QString& text, int buttons,
                Button defaultButton) override;

private:
    QWidget* m_parent;
};
