#pragma once

class Messages;
class QProgressBar;
class QWidget;
class RecordTable;
struct GeneralSettings;
struct LayoutSettings;

// What the feature windows and commands see of the main window: the records
// of the current data file, the layout, printing, the progress bar and the
// messages. They depend on this, never on the main window itself, so one of
// them can be read and changed without reading the main window.
class Workspace {
public:
    virtual ~Workspace() = default;

    // The record table of the current data file.
    virtual RecordTable& TTAB() = 0;
    // The layout as the settings page holds it now, unsaved edits included.
    virtual const LayoutSettings& layoutSettings() const = 0;
    // The general settings as read at start.
    virtual const GeneralSettings& generalSettings() const = 0;
    // Previews or prints as the print buttons do (`mode` is a PrintRun::Mode).
    // True when labels were produced.
    virtual bool printRecords(int mode) = 0;
    // Hands what the record grid's cell editor holds to the record, as every
    // command that posts or moves does first. False when it was refused.
    virtual bool commitTyping() = 0;
    // The progress bar of the top strip, for long runs.
    virtual QProgressBar& progressBar() = 0;
    // While a long run fills the records, the grid gives way to the progress
    // bar: it would otherwise follow every record added.
    virtual void setRecordsShown(bool shown) = 0;
    virtual Messages& messages() = 0;
    // The window that dialogs and file choosers open over.
    virtual QWidget* dialogParent() = 0;
};
