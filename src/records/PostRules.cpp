#include "PostRules.h"

#include "common/Codepage.h"
#include "common/DateTimePattern.h"

#include <cmath>

namespace PostRules {

void apply(LabelRecord& r, const PostRuleSettings& s, const QDateTime& now) {
    if (!r.ADET || !std::isfinite(*r.ADET) || *r.ADET <= 0) r.ADET = 1.0;
    if (r.MENSEI == QLatin1String("*")) r.MENSEI = QStringLiteral("TR");
    if (s.stampTN || s.stampTN2) {
        const QString stamp = DateTimePattern::format(s.dateTimePattern, now);
        if (s.stampTN) r.TN = Codepage::fitToField(stamp, fieldInfo(Field::TN).width);
        if (s.stampTN2) r.TN2 = Codepage::fitToField(stamp, fieldInfo(Field::TN2).width);
    }
}

} // namespace PostRules
