#pragma once

#include "LabelRecord.h"

#include <QDateTime>

// The settings the post rules read at each post.
struct PostRuleSettings {
    bool stampTN = false;  // "Tanım1 Tarih Saat Yaz"
    bool stampTN2 = false; // "Tanım2 Tarih Saat Yaz"
    QString dateTimePattern;
};

// Applied to every record before it is stored, whoever stores it.
namespace PostRules {
void apply(LabelRecord& r, const PostRuleSettings& s, const QDateTime& now);
}
