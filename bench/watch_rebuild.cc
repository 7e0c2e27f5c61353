// bench_watch WORKSPACE RUNS: watch mode's rebuild after a one-file edit,
// timed in-process next to a cold generation after the same kind of edit.
// The edit changes one handler's response type (`Json<T>` becomes
// `Json<Vec<T>>` and back), so one endpoint's client file changes. Each run
// edits, rebuilds in the long-lived session, edits again and generates in a
// fresh session; the medians of wall and CPU time (user + system, all
// threads) and their ratios are printed. The handler file is restored at the
// end.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cli/run_generate.h"
#include "cli/run_watch.h"
#include "engine/session/session.h"

namespace fs = std::filesystem;

namespace {

std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void write(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

/// The first source file below `root` with a GET handler, in path order.
fs::path handler_file(const fs::path& root) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(root / "crates"))
    if (entry.path().extension() == ".rs") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  for (const fs::path& file : files)
    if (read(file).find("#[api(get") != std::string::npos) return file;
  return {};
}

/// `text` with the first GET handler's `Json<T>` response turned into `Json<Vec<T>>`.
std::string with_list_response(std::string text) {
  size_t at = text.find("-> Result<Json<", text.find("#[api(get"));
  if (at == std::string::npos) return {};
  at += std::string("-> Result<Json<").size();
  size_t end = text.find(">,", at);
  if (end == std::string::npos) return {};
  text.insert(end, ">");
  text.insert(at, "Vec<");
  return text;
}

struct Sample {
  double wall_ms = 0;
  double cpu_ms = 0;
};

double cpu_now_ms() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

Sample timed(const std::function<void()>& work) {
  double cpu = cpu_now_ms();
  auto start = std::chrono::steady_clock::now();
  work();
  auto end = std::chrono::steady_clock::now();
  return {std::chrono::duration<double, std::milli>(end - start).count(), cpu_now_ms() - cpu};
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: bench_watch WORKSPACE RUNS\n");
    return 2;
  }
  const fs::path root = argv[1];
  const int runs = std::max(1, std::atoi(argv[2]));
  const fs::path handler = handler_file(root);
  if (handler.empty()) {
    std::fprintf(stderr, "bench_watch: no handler file below %s\n", root.c_str());
    return 1;
  }
  const std::string original = read(handler);
  const std::string edited = with_list_response(original);
  if (edited.empty()) {
    std::fprintf(stderr, "bench_watch: no GET handler with a Json response in %s\n", handler.c_str());
    return 1;
  }

  std::ostringstream sink;
  const vantrel::model::DiskFileProvider disk;  // one for the whole run, as the command has
  vantrel::engine::Session session;
  session.long_lived = true;
  vantrel::cli::generate_round(root, disk, false, sink, sink, session);  // what watch mode does before it waits

  std::vector<double> watch_wall, watch_cpu, cold_wall, cold_cpu;
  bool flip = false;
  for (int i = 0; i < runs; ++i) {
    write(handler, (flip = !flip) ? edited : original);
    Sample watch = timed([&] { vantrel::cli::generate_round(root, disk, false, sink, sink, session); });
    watch_wall.push_back(watch.wall_ms);
    watch_cpu.push_back(watch.cpu_ms);

    write(handler, (flip = !flip) ? edited : original);
    // A cold process never frees its session; neither is the freeing timed here.
    auto cold_session = std::make_unique<vantrel::engine::Session>();
    Sample cold = timed([&] { (void)vantrel::cli::run_generate(root, disk, false, sink, sink, *cold_session); });
    cold_wall.push_back(cold.wall_ms);
    cold_cpu.push_back(cold.cpu_ms);
    sink.str("");
  }
  write(handler, original);
  vantrel::cli::generate_round(root, disk, false, sink, sink, session);

  const double ww = median(watch_wall), wc = median(watch_cpu), cw = median(cold_wall), cc = median(cold_cpu);
  std::printf("  %-30s %8s %8s %8s %8s\n", "", "wall ms", "cpu ms", "wall x", "cpu x");
  std::printf("  %-30s %8.1f %8.1f\n", "generate, cold (in-process)", cw, cc);
  std::printf("  %-30s %8.1f %8.1f %7.2fx %7.2fx  of the cold generate\n", "watch rebuild, one file", ww, wc,
              ww / cw, wc / cc);
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("  %-30s %8ld KiB (this process, session included)\n", "peak resident", usage.ru_maxrss);
  return 0;
}
