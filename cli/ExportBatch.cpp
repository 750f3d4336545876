#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "CliSupport.h"
#include "ExportJobs.h"
#include "ExportTarget.h"
#include "FileTools.h"
#include "TerminalProgress.h"
#include "TrendFileOpening.h"

namespace {

// The progress of trend k of a batch of n, shown as the batch's: the texts
// say which trend, the percentage is that of the whole batch. The export of
// one trend hides its progress at its end; the batch's stays until the batch
// ends.
class BatchProgress : public ProgressWindow {
 public:
  BatchProgress(ProgressWindow& shown, int32_t trends) : shown_(shown), trends_(trends) {}

  void StartTrend(int32_t k) { trend_ = k; }

  std::string Text(int index) const override { return shown_.Text(index); }
  void SetText(int index, const std::string& text) override {
    shown_.SetText(index, index == 0 ? "Trend " + std::to_string(trend_ + 1) + "/" +
                                           std::to_string(trends_) + ": " + text
                                     : text);
  }
  void Update(int32_t percent, int32_t& cancel) override {
    const double share = (trend_ + std::clamp(percent, 0, 100) / 100.0) / trends_;
    shown_.Update(static_cast<int32_t>(std::lround(share * 100)), cancel);
  }
  void Show() override { shown_.Show(); }
  void Hide() override {}
  bool Visible() const override { return shown_.Visible(); }

 private:
  ProgressWindow& shown_;
  int32_t trends_;
  int32_t trend_ = 0;
};

std::string OutputNameOf(const std::string& trend) {
  const std::string name = FileNameOf(trend);
  return (IsHistoryFileName(trend) ? StripExtension(name) : name) + ".csv";
}

// Why output must not be written as far as the trends of the batch go: the
// first refusal of the output place against each of them; empty when none.
std::string BatchRefusal(const std::string& output, const std::vector<std::string>& trends) {
  for (const std::string& trend : trends) {
    std::string refusal = CheckExportTarget(output, trend).refusal;
    if (!refusal.empty()) return refusal;
  }
  return {};
}

}  // namespace

int ExportBatch(const std::vector<std::string>& trends, const std::string& folder,
                const ExportJob& like, bool quiet, MessageSink& messages) {
  if (InspectPath(folder).kind != PathState::Kind::Folder) {
    WriteStderrLine("Output folder does not exist: " + folder);
    return kExitFailure;
  }
  TerminalProgressWindow terminal(ProgressLineWanted(quiet, false));
  BatchProgress progress(terminal, static_cast<int32_t>(trends.size()));
  std::vector<std::string> failed;
  std::set<std::string> outputs;
  // One team of threads for the whole batch.
  ExportTeam team(like.threads > 0 ? like.threads : AvailableExportThreads());
  int status = kExitOk;
  for (std::size_t k = 0; k < trends.size() && status != kExitCancelled; ++k) {
    ExportJob job = like;
    job.team = &team;
    job.trendPath = trends[k];
    job.output = folder + "/" + OutputNameOf(trends[k]);
    // Two trends of one name (in two folders) would write one file.
    if (!outputs.insert(job.output).second) {
      WriteStderrLine("Another trend of this batch writes " + job.output + ": " + job.trendPath +
                      " is not exported");
      failed.push_back(job.trendPath);
      continue;
    }
    // Nor may it land on a file of another trend of the batch (an input named
    // like an output: TANK.000 and TANK.000.csv), which a later trend would
    // then read as written by this one.
    if (const std::string refusal = BatchRefusal(job.output, trends); !refusal.empty()) {
      WriteStderrLine(refusal);
      failed.push_back(job.trendPath);
      continue;
    }
    progress.StartTrend(static_cast<int32_t>(k));
    const int trendStatus = ExportTrend(job, progress, messages);
    if (trendStatus == kExitCancelled) status = kExitCancelled;
    if (trendStatus == kExitFailure) failed.push_back(job.trendPath);
  }
  terminal.Hide();
  if (!failed.empty()) {
    WriteStderrLine("Not exported (" + std::to_string(failed.size()) + " of " +
                    std::to_string(trends.size()) + "):");
    for (const std::string& trend : failed) WriteStderrContinuation("  " + trend);
    if (status == kExitOk) status = kExitFailure;
  }
  return status;
}
