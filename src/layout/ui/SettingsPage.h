#pragma once

#include "records/PostRules.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QPushButton;
class QSpinBox;

// The " Ayarlar " page of the main window. The settings are the values of
// its controls: whoever needs one reads the control when it needs it.
class SettingsPage : public QWidget {
    Q_OBJECT
public:
    explicit SettingsPage(QWidget* parent = nullptr);

    static QStringList reportTypeNames();
    PostRuleSettings postRuleSettings() const;

    QComboBox* rapor_turu;
    QCheckBox* c_auto_file;
    QCheckBox* chkototar;
    QCheckBox* chkototar2;
    QComboBox* dt_format;
    QSpinBox* veriSatirX;
    QCheckBox* chkHucreSecimli;
    QPushButton* btnSqlAyarlari;
    QPushButton* btnAyarlarNasil;
};
