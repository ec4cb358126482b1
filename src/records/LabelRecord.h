#pragma once

#include <QString>
#include <array>
#include <optional>

// One label record: the fields of a data file, in their order.
enum class Field { NM = 0, TN, TN2, TN3, TN4, ADET, MENSEI };
constexpr int kFieldCount = 7;

struct FieldInfo {
    const char* name;
    int width; // bytes of single-byte text; 0 for the number
};

constexpr std::array<FieldInfo, kFieldCount> kFields = {
    {{"NM", 90}, {"TN", 90}, {"TN2", 240}, {"TN3", 100}, {"TN4", 100}, {"ADET", 0}, {"MENSEI", 40}}};

inline const FieldInfo& fieldInfo(Field f) {
    return kFields[static_cast<int>(f)];
}

struct LabelRecord {
    QString NM, TN, TN2, TN3, TN4;
    std::optional<double> ADET; // empty when the field is empty
    QString MENSEI;

    QString& text(Field f);
    const QString& text(Field f) const;
    // The field as the grid shows it; ADET in the user's number format.
    QString display(Field f) const;
    bool operator==(const LabelRecord&) const = default;
};
