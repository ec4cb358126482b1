#pragma once

#include "Tbarform.h"

#include <memory>

class ErpPasswords;

// The program's fifteen windows, created once at start in their fixed order.
// The main window comes first and owns the dialogs.
class AppWindows {
public:
    AppWindows(UiContext& ctx, const QStringList& arguments);
    ~AppWindows();

    Tbarform& barform() { return *m_barform; }
    // Window titles in creation order.
    QStringList creationOrder() const { return m_order; }

private:
    std::unique_ptr<ErpPasswords> m_passwords; // outlives the windows that use it
    std::unique_ptr<Tbarform> m_barform;
    QStringList m_order;
};
