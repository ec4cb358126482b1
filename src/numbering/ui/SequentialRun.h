#pragma once

class Tnumfrom;
class Workspace;
struct UiContext;

// "Numara Üret": the numerator dialog, a question before a very long run, and
// the run with its progress and an "İptal" button.
namespace SequentialRun {

// Runs of at least this many numbers can be cancelled while they run.
constexpr long long kCancellableFrom = 10000;

void run(Workspace& workspace, UiContext& ctx, Tnumfrom& dialog);

} // namespace SequentialRun
