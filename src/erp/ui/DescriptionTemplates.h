#pragma once

#include "erp/StockList.h"

#include <QList>
#include <QPair>
#include <QWidget>
#include <array>

class IniFile;
class QLineEdit;

// The four description templates of the two stock windows ("Tanım-1" to
// "Tanım-4", controls drpTanim1 to drpTanim4) with the list of placeholders
// beside them. Both windows keep them in section "eta_sql" under the same keys.
class DescriptionTemplates : public QWidget {
public:
    static const QString kSection;

    explicit DescriptionTemplates(QWidget* parent = nullptr);

    DescriptionTemplate::Templates texts() const;
    void read(const IniFile& ini);
    // The keys and values to write into kSection.
    QList<QPair<QString, QString>> values() const;

private:
    std::array<QLineEdit*, 4> drpTanim;
};
