#pragma once

#include "PrintJob.h"
#include "layout/LayoutSettings.h"

#include <functional>
#include <optional>

class Messages;
class RecordTable;

// The print run: from the records of the current data file to label rows and
// a laid-out report, with its checks and messages in their order. Output is
// the caller's (preview, printer, PDF).
class PrintRun {
public:
    enum Mode { AllPreview = 1, AllPrint, ActivePreview, ActivePrint, FromActivePreview, FromActivePrint };

    struct Context {
        RecordTable& table;
        const LayoutSettings& settings;
        int barcodeType;
        QString programDir; // ends in '/'
        Messages& messages;
        std::function<void()> focusGrid; // when the record page shows
    };

    static bool toScreen(int mode) {
        return mode == AllPreview || mode == ActivePreview || mode == FromActivePreview;
    }

    // Steps up to the laid-out report. No job when a check stopped the run or
    // there is nothing to print; the messages have been shown then.
    static std::optional<PrintJob> prepare(const Context& c, int mode);

    // The label rows of the mode's records (the table moves as the mode says).
    // The domestic-product logo is asked for only when a row carries it. The
    // rows are read from the table as output asks for them: it must stay
    // open and unchanged while they are in use.
    static LabelRows buildRows(RecordTable& table, int mode, const QByteArray& logo,
                               const std::function<const QByteArray&()>& domesticLogo, bool domesticControl,
                               bool domesticFlag);
    // The warning for a label without height or width (not above 0); empty
    // when the label has a size.
    static QString missingLabelSize(const LayoutSettings& s);
    // A note when the blank space before or after the job's symbols is
    // narrower than the symbology's quiet zone; empty when it is wide
    // enough. Labels print all the same: it is no failure.
    static QString quietZoneNote(const PrintJob& job);
    // "+++" becomes a line break.
    static QString lineBreaks(const QString& text);
    // How many labels a record yields.
    static int labelCount(std::optional<double> quantity);
};
