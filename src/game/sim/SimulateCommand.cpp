/*
 * Checks the command's options, plays each combination of tables, profile and seed in a forked
 * child process, then reports the results as text and, on request, as a CSV file and a chart. A
 * child sends text lines through its own pipe; the parent polls the pipes, decodes the lines into
 * the matching Run and reaps the child when its pipe ends. Printing, CSV and plotting start only
 * after the last child is gone, so they read the records without any sharing between processes.
 * The exit code gathers what went wrong along the way.
 */
#include "game/sim/SimulateCommand.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <map>
#include <ostream>
#include <sstream>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include "game/framework/GameCommon.h"
#include "game/sim/SimProfile.h"
#include "game/sim/SimSession.h"

namespace {

// An empty text gives no parts at all, which the option parser reports separately. A trailing
// comma adds nothing ("101," gives just "101"), but "a,,b" keeps an empty middle part.
std::vector<std::string> SplitList(const std::string& text) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, ',')) parts.push_back(part);
    return parts;
}

// True only when the whole text is one number that fits T: "", "12x", " 12" and an overflowing
// value fail. On failure `out` may still have been written ("12x" leaves 12 there), so callers
// must go by the result.
template <class T>
bool ParseWhole(const std::string& text, T& out) {
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return !text.empty() && ec == std::errc() && ptr == text.data() + text.size();
}

// One combination and what its process sent back. `finished` means no more will come, for a failed
// run as well; `error` tells the two apart.
struct Run {
    std::string tables;
    std::string profile;
    uint64_t seed = 1;
    std::vector<SimStageResult> stages;
    std::string error;
    bool finished = false;
};

// One stage result as one line of the pipe between a run's process and the command.
std::string Encode(const SimStageResult& r) {
    std::ostringstream line;
    // Seventeen significant digits let a double survive the trip through text unchanged. The field
    // order is a contract with Decode: a field added here must be added there at the same place.
    line << std::setprecision(17) << "S " << r.stage << ' ' << r.attempts << ' ' << (r.won ? 1 : 0) << ' '
         << r.goldBefore << ' ' << r.goldAfter << ' ' << r.shortPrice << ' ' << r.longPrice << ' '
         << r.playerScore << ' ' << r.enemyScore << ' ' << r.battleSeconds << ' ' << r.playSeconds << ' '
         << r.videos << ' ' << r.bought << ' ' << r.topShort << ' ' << r.topLong << '\n';
    return line.str();
}

// Reads the fields in Encode's order. A missing or malformed number puts the stream into its
// failed state, which sticks, so the one check at the end covers them all.
bool Decode(const std::string& line, SimStageResult& r) {
    std::istringstream in(line);
    std::string tag;
    int won = 0;
    in >> tag >> r.stage >> r.attempts >> won >> r.goldBefore >> r.goldAfter >> r.shortPrice >> r.longPrice >>
        r.playerScore >> r.enemyScore >> r.battleSeconds >> r.playSeconds >> r.videos >> r.bought >>
        r.topShort >> r.topLong;
    r.won = won != 0;
    return tag == "S" && !in.fail();
}

// A write to a pipe may take only part of the text, so each turn continues at the first unsent
// byte. An error ends the loop without a report.
void WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
}

// The child's side: play the run, write a line per stage, "E why" on failure, "D" at the end.
[[noreturn]] void ChildMain(const Run& run, const SimulateOptions& options, int fd) {
    // The names given with --profile were already tried against this same function by
    // ParseSimulateArgs.
    std::unique_ptr<SimProfile> profile = MakeSimProfile(run.profile);
    SimRunPlan plan;
    plan.tables = run.tables;
    plan.firstStage = options.firstStage;
    plan.lastStage = options.lastStage;
    plan.seed = run.seed;
    plan.maxAttempts = options.maxAttempts;
    if (options.package) plan.packageFile = *options.package;
    std::string error;
    const bool ok = SimSession::Run(
        plan, *profile, [fd](const SimStageResult& r) { WriteAll(fd, Encode(r)); }, error);
    // The parent acts on "S" and "E" lines only; it learns of the end from the closed pipe and the
    // exit status, not from "D".
    WriteAll(fd, ok ? std::string("D\n") : "E " + error + "\n");
    ::close(fd);
    // Leaves without running exit handlers or static destructors, which the child inherited from
    // the parent along with the rest of its memory.
    std::_Exit(ok ? 0 : 1);
}

// A running process as the parent sees it: `fd` is the read end of its pipe, `run` its index in
// the list of runs, and `pending` the bytes received after the last complete line.
struct Child {
    pid_t pid = -1;
    int fd = -1;
    size_t run = 0;
    std::string pending;
};

// Rounds first, then picks the form: 125 gives "2m05s", 3725 gives "1h02m" with the seconds
// dropped, and 3599.6 rounds to 3600 and so gives "1h00m". Negative input counts as zero.
std::string Clock(double seconds) {
    const long s = std::lround(std::max(0.0, seconds));
    std::ostringstream t;
    if (s >= 3600)
        t << s / 3600 << 'h' << std::setw(2) << std::setfill('0') << (s / 60) % 60 << 'm';
    else
        t << s / 60 << 'm' << std::setw(2) << std::setfill('0') << s % 60 << 's';
    return t.str();
}

// The progress display. On a terminal each update redraws the same line after a carriage return;
// otherwise updates become separate lines, at least five seconds apart except for the final one.
class Progress {
  public:
    // The terminal test asks about the process's standard error, not about the stream passed in.
    Progress(std::ostream& err, size_t total) : err(err), total(total), start(Now()) {
        tty = ::isatty(STDERR_FILENO) != 0;
    }
    void Update(size_t done, bool final = false) {
        const double elapsed = Now() - start;
        if (!final && !tty && elapsed - lastLine < 5.0) return;
        lastLine = elapsed;
        const size_t shown = std::min(done, total);
        const int width = 30;
        // Whole-number division rounds down, so the bar is full only when everything is done: 7 of
        // 20 stages fill 30 * 7 / 20 = 10 places. A total of zero shows a full bar instead of
        // dividing by it.
        const int filled = total == 0 ? width : static_cast<int>(width * shown / total);
        std::string bar(static_cast<size_t>(filled), '#');
        bar.resize(width, '.');
        // Assumes the remaining stages take as long as the average so far: 10 of 30 done in 40 s
        // is 4 s each, so 80 s are left. Before the first stage there is no average, and "?" is
        // printed.
        const double left = shown == 0 ? 0.0 : elapsed / static_cast<double>(shown) * (total - shown);
        err << (tty ? "\r" : "") << "simulate [" << bar << "] " << shown << "/" << total << " stages, "
            << Clock(elapsed) << " elapsed, " << (shown == 0 ? std::string("?") : Clock(left)) << " left"
            << (tty && !final ? "" : "\n") << std::flush;
    }

  private:
    static double Now() {
        // A steady clock, so a change of the system's date cannot bend the elapsed time.
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }
    std::ostream& err;
    size_t total;
    double start;
    // Far enough in the past that the first update passes the five-second test at once.
    double lastLine = -10.0;
    bool tty = false;
};

// Runs every combination in its own process, at most `jobs` at a time.
void RunAll(std::vector<Run>& runs, const SimulateOptions& options, std::ostream& err) {
    // Both ends count: stages 5 to 10 are six.
    const size_t perRun = static_cast<size_t>(options.lastStage - options.firstStage + 1);
    Progress progress(err, perRun * runs.size());
    std::vector<Child> children;
    size_t next = 0;
    size_t done = 0;
    // A finished run counts in full even if it stopped early, since its missing stages will never
    // arrive; otherwise the bar could not reach its total.
    auto countDone = [&] {
        size_t n = 0;
        for (const Run& r : runs) n += r.finished ? perRun : r.stages.size();
        return n;
    };
    progress.Update(0);
    // Each round first fills the free process slots, then waits for output. It ends when no run is
    // waiting and no child is left.
    while (next < runs.size() || !children.empty()) {
        while (next < runs.size() && children.size() < static_cast<size_t>(options.jobs)) {
            int fds[2];
            if (::pipe(fds) != 0) {
                // A run that cannot start is settled with an error and `next` moves on, so the
                // loop does not try it again forever.
                runs[next].error = "cannot open a pipe";
                runs[next++].finished = true;
                continue;
            }
            // Fork copies unwritten stdio buffers too; emptying them first keeps the same text
            // from coming out twice.
            std::fflush(nullptr);
            const pid_t pid = ::fork();
            if (pid == 0) {
                ::close(fds[0]);
                // The child also inherited the read ends of the children started before it. They
                // belong to the parent's loop, so its copies are closed.
                for (const Child& c : children) ::close(c.fd);
                // Does not return, so the child never runs the parent's code below.
                ChildMain(runs[next], options, fds[1]);
            }
            ::close(fds[1]);
            // The parent has just closed its copy of the write end. That leaves the child as the
            // only holder, also with respect to children forked later, so its exit is what makes
            // read report the end of the pipe.
            if (pid < 0) {
                ::close(fds[0]);
                runs[next].error = "cannot start a process";
                runs[next++].finished = true;
                continue;
            }
            children.push_back({pid, fds[0], next++, ""});
        }
        // Rebuilt each round in the order of `children`, so that one index serves both lists in
        // the loop below.
        std::vector<pollfd> polls;
        for (const Child& c : children) polls.push_back({c.fd, POLLIN, 0});
        // Nothing to wait for: the last waiting runs failed to start, and the outer condition now
        // ends the loop.
        if (polls.empty()) continue;
        ::poll(polls.data(), polls.size(), 1000);
        // The index moves on only where a child stays in the list; after an erase the next child
        // already sits at the same place.
        for (size_t i = 0; i < children.size();) {
            Child& c = children[i];
            char buffer[4096];
            // -2 means this child had nothing to read, distinct from read's own 0 for the end and
            // -1 for an error. The hang-up flag must be tested as well, because an ended child may
            // raise it without any data.
            const ssize_t n =
                (polls[i].revents & (POLLIN | POLLHUP | POLLERR)) ? ::read(c.fd, buffer, sizeof buffer) : -2;
            if (n > 0) {
                // One read can hold several lines or stop in the middle of one. Complete lines are
                // taken off the front and the rest waits for the next read.
                c.pending.append(buffer, static_cast<size_t>(n));
                size_t eol;
                while ((eol = c.pending.find('\n')) != std::string::npos) {
                    const std::string line = c.pending.substr(0, eol);
                    c.pending.erase(0, eol + 1);
                    Run& run = runs[c.run];
                    SimStageResult r;
                    // A stage line that does not decode is dropped, and so is the closing "D".
                    if (line.rfind("S ", 0) == 0 && Decode(line, r))
                        run.stages.push_back(r);
                    else if (line.rfind("E ", 0) == 0)
                        run.error = line.substr(2);
                }
                ++i;
                continue;
            }
            if (n == 0 || n == -1) {
                ::close(c.fd);
                // The status must be collected for every ended child, or it would stay behind as a
                // zombie. The wait is short, since a child closes its pipe just before it exits.
                int status = 0;
                ::waitpid(c.pid, &status, 0);
                Run& run = runs[c.run];
                // A reason sent by the child itself is kept. The general message is for a process
                // that died without sending one, for example by a signal.
                if (run.error.empty() && !(WIFEXITED(status) && WEXITSTATUS(status) == 0))
                    run.error = "the run's process ended abnormally";
                run.finished = true;
                // Both lists lose the same position, or the later children would be matched with
                // the wrong poll results.
                children.erase(children.begin() + static_cast<long>(i));
                polls.erase(polls.begin() + static_cast<long>(i));
                continue;
            }
            ++i;
        }
        const size_t now = countDone();
        if (now != done) {
            done = now;
            progress.Update(done);
        }
    }
    // The final update is printed even within the five seconds and ends the terminal's line, so
    // the reports start on a fresh one.
    progress.Update(countDone(), true);
}

std::string RunName(const Run& run) {
    return "tables " + run.tables + ", " + run.profile + ", seed " + std::to_string(run.seed);
}

// Takes a copy because it sorts. With an even count it averages the middle two: 1, 2, 3, 9 gives
// 2.5.
double Median(std::vector<int32_t> values) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    const size_t m = values.size() / 2;
    return values.size() % 2 ? values[m] : (values[m - 1] + values[m]) / 2.0;
}

// `quiet` leaves out only the table; the heading, totals and any error are still printed.
void PrintRun(const Run& run, bool quiet, std::ostream& out) {
    out << "== " << RunName(run) << " ==\n";
    if (!quiet) {
        out << std::left << std::setw(6) << "stage" << std::right << std::setw(4) << "try" << std::setw(9)
            << "gold in" << std::setw(9) << "gold out" << std::setw(8) << "melee" << std::setw(8) << "ranged"
            << std::setw(8) << "score" << std::setw(8) << "enemy" << std::setw(7) << "top" << std::setw(8)
            << "battle" << std::setw(8) << "play" << std::setw(6) << "video"
            << "\n";
        // A stage that was given up is marked behind its attempts: four battles without a win show
        // as "4!".
        for (const SimStageResult& r : run.stages) {
            out << std::left << std::setw(6) << r.stage << std::right << std::setw(4)
                << (std::to_string(r.attempts) + (r.won ? "" : "!")) << std::setw(9)
                << GameCommon::GetShowStr(r.goldBefore) << std::setw(9) << GameCommon::GetShowStr(r.goldAfter)
                << std::setw(8) << GameCommon::GetShowStr(r.shortPrice) << std::setw(8)
                << GameCommon::GetShowStr(r.longPrice) << std::setw(8)
                << GameCommon::GetShowStr(static_cast<double>(r.playerScore)) << std::setw(8)
                << GameCommon::GetShowStr(static_cast<double>(r.enemyScore)) << std::setw(7)
                << (std::to_string(r.topShort) + "/" + std::to_string(r.topLong)) << std::setw(7)
                << std::fixed << std::setprecision(1) << r.battleSeconds << "s" << std::setw(7)
                << Clock(r.playSeconds) << std::setw(6) << r.videos << "\n";
        }
    }
    std::vector<int32_t> attempts;
    int32_t worst = 0;
    int32_t worstStage = 0;
    int32_t over3 = 0;
    double play = 0.0;
    double battle = 0.0;
    double toStage3 = 0.0;
    int videos = 0;
    size_t won = 0;
    for (const SimStageResult& r : run.stages) {
        attempts.push_back(r.attempts);
        // Strictly greater, so of several stages with the same highest count the first is named.
        if (r.attempts > worst) {
            worst = r.attempts;
            worstStage = r.stage;
        }
        if (r.attempts > 3) ++over3;
        play += r.playSeconds;
        battle += r.battleSeconds;
        videos += r.videos;
        // Guided play covers stages 1 and 2, so their time is what a player needs to reach stage
        // 3.
        if (r.stage <= 2) toStage3 += r.playSeconds;
        if (r.won) ++won;
    }
    int64_t total = 0;
    for (int32_t a : attempts) total += a;
    out << "totals: " << won << "/" << run.stages.size() << " stages won, " << total
        << " battles, attempts median " << Median(attempts) << ", most " << worst << " (stage " << worstStage
        << "), " << over3 << " stages over 3; play " << Clock(play) << " (battles " << Clock(battle) << "), "
        << videos << " videos";
    // Shown only when the listing starts at stage 1 and has a second stage; with --stages 2-5 the
    // sum would lack the first stage's time.
    if (!run.stages.empty() && run.stages.front().stage == 1 && run.stages.size() >= 2)
        out << "; stage 3 reached after " << Clock(toStage3);
    out << "\n";
    if (!run.error.empty()) out << "error: " << run.error << "\n";
}

// One row per reported stage, with plain numbers where the table uses the game's short notation.
// The heading's names and the values below must stay in the same order.
void WriteCsv(const std::vector<Run>& runs, std::ostream& csv) {
    csv << "tables,profile,seed,stage,attempts,won,gold_before,gold_after,short_price,long_price,player_"
           "score,"
           "enemy_score,battle_seconds,play_seconds,videos,bought,top_short_level,top_long_level\n";
    // The default six digits would turn a gold value of 123456789 into 1.23457e+08.
    csv << std::setprecision(12);
    for (const Run& run : runs)
        for (const SimStageResult& r : run.stages)
            csv << run.tables << ',' << run.profile << ',' << run.seed << ',' << r.stage << ',' << r.attempts
                << ',' << (r.won ? 1 : 0) << ',' << r.goldBefore << ',' << r.goldAfter << ',' << r.shortPrice
                << ',' << r.longPrice << ',' << r.playerScore << ',' << r.enemyScore << ',' << r.battleSeconds
                << ',' << r.playSeconds << ',' << r.videos << ',' << r.bought << ',' << r.topShort << ','
                << r.topLong << '\n';
}

// gnuplot reads its script from a file; run it without a shell and wait.
bool RunGnuplot(const std::filesystem::path& script, std::string& error) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        // Only standard output is silenced; gnuplot's complaints on standard error still reach the
        // user.
        if (null >= 0) ::dup2(null, STDOUT_FILENO);
        ::execlp("gnuplot", "gnuplot", script.c_str(), static_cast<char*>(nullptr));
        // Reached only when the program could not be started. The parent reads 127 as "not
        // installed", the same code a shell uses.
        std::_Exit(127);
    }
    if (pid < 0) {
        error = "cannot start gnuplot";
        return false;
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 127) {
        error = "gnuplot is not installed (./scripts/deps installs it)";
        return false;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        error = "gnuplot failed";
        return false;
    }
    return true;
}

// Three charts one above the other: attempts, gold after the stage (log scale), battle length.
bool WritePlot(const std::vector<Run>& runs, const std::string& png, std::string& error) {
    // mkdtemp replaces the X's inside this string, so afterwards it holds the real path of the new
    // folder.
    std::string pattern = (std::filesystem::temp_directory_path() / "muster-plot-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        error = "cannot make a temporary folder for the chart";
        return false;
    }
    const std::filesystem::path dir(pattern);
    std::vector<std::filesystem::path> data;
    for (size_t i = 0; i < runs.size(); ++i) {
        // The run's index names its file, and `series` below uses the same index to pair file and
        // title.
        data.push_back(dir / ("run" + std::to_string(i) + ".dat"));
        std::ofstream f(data.back());
        f << std::setprecision(12);
        // Columns are stage, attempts, gold and battle seconds, chosen by number in `series`. Gold
        // is raised to at least 1 because a logarithmic axis cannot show zero.
        for (const SimStageResult& r : runs[i].stages)
            f << r.stage << ' ' << r.attempts << ' ' << std::max(1.0, r.goldAfter) << ' ' << r.battleSeconds
              << '\n';
    }
    // Inside gnuplot's single quotes a quote is written twice, so it's becomes 'it''s' and a path
    // with a quote does not end the string early.
    auto quoted = [](const std::string& text) {
        std::string q = "'";
        for (char c : text) q += c == '\'' ? std::string("''") : std::string(1, c);
        return q + "'";
    };
    std::ofstream gp(dir / "plot.gp");
    gp << "set terminal pngcairo size 1100,1300 font 'DejaVu Sans,11'\n"
       << "set output " << quoted(png) << "\n"
       << "set multiplot layout 3,1 title 'muster simulate'\n"
       << "set grid\nset key outside right top\nset xlabel 'stage'\n";
    // Writes one plot command with a comma-separated entry per run, so each chart overlays all
    // runs; `column` picks the data column and `with` the drawing style.
    auto series = [&](int column, const char* with) {
        gp << "plot ";
        for (size_t i = 0; i < runs.size(); ++i) {
            if (i) gp << ", ";
            gp << quoted(data[i].string()) << " using 1:" << column << " with " << with << " title "
               << quoted(runs[i].tables + " " + runs[i].profile + " s" + std::to_string(runs[i].seed));
        }
        gp << "\n";
    };
    int most = 3;  // the bound greedy must keep, always in view
    for (const Run& run : runs)
        for (const SimStageResult& r : run.stages) most = std::max(most, r.attempts);
    // One row of space stays above the highest point: with five attempts the axis runs from 0 to
    // 6.
    gp << "set ylabel 'attempts'\nset yrange [0:" << most + 1 << "]\nset ytics 1\n";
    series(2, "linespoints pt 7 ps 0.6");
    // Settings carry over from one chart to the next, so the fixed range and tick step of the
    // attempts chart are reset here, and the logarithmic scale is undone before the third.
    gp << "set ylabel 'gold after the stage'\nset logscale y\nset yrange [*:*]\nset ytics auto\n"
          "set format y '10^{%L}'\n";
    series(3, "lines lw 2");
    gp << "unset logscale y\nset format y '%g'\nset ylabel 'battle seconds'\nset yrange [0:*]\n";
    series(4, "lines lw 2");
    gp << "unset multiplot\n";
    // Closing writes out the buffered script; gnuplot would otherwise read an incomplete one.
    gp.close();
    const bool ok = RunGnuplot(dir / "plot.gp", error);
    std::error_code ignored;
    // The folder goes whether or not gnuplot succeeded, and a failure to remove it does not change
    // the result.
    std::filesystem::remove_all(dir, ignored);
    if (ok && !std::filesystem::exists(png)) {
        error = "gnuplot wrote no picture at " + png;
        return false;
    }
    return ok;
}

}  // namespace

// Reads the arguments from left to right and stops at the first error, leaving its message in the
// result. An option given again replaces its earlier value. Help does not stop the reading, but
// the command looks at it first, so "--help --bogus" prints the usage while "--bogus --help" is an
// error.
SimulateParse ParseSimulateArgs(const std::vector<std::string>& args) {
    SimulateParse result;
    SimulateOptions& o = result.options;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        std::string v;
        // Moves `i` onto the option's value, so the loop does not read it as an option. The next
        // argument is taken whatever it looks like, even if it starts with dashes.
        auto value = [&] {
            if (i + 1 >= args.size()) {
                result.error = a + " needs a value";
                return false;
            }
            v = args[++i];
            return true;
        };
        if (a == "--help" || a == "-h") {
            result.help = true;
        } else if (a == "--quiet") {
            o.quiet = true;
        } else if (a == "--tables") {
            if (!value()) break;
            o.tables = SplitList(v);
            for (const std::string& t : o.tables)
                if (t != "101" && t != "103")
                    result.error = "--tables takes 101, 103 or 101,103, got '" + v + "'";
            // An empty value splits into no parts, so the loop above has nothing to object to and
            // this case needs its own test.
            if (o.tables.empty()) result.error = "--tables takes 101, 103 or 101,103, got '" + v + "'";
        } else if (a == "--profile") {
            if (!value()) break;
            o.profiles = SplitList(v);
            // A name is valid exactly when the factory can build it, so a new profile there is
            // accepted here without a change, apart from the message.
            for (const std::string& p : o.profiles)
                if (!MakeSimProfile(p))
                    result.error = "--profile takes greedy, ads or idle (or a list), got '" + v + "'";
            if (o.profiles.empty()) result.error = "--profile needs a name";
        } else if (a == "--seed") {
            if (!value()) break;
            // The numbers are appended one by one, so the seeds held before must go first.
            o.seeds.clear();
            for (const std::string& s : SplitList(v)) {
                uint64_t seed = 0;
                if (!ParseWhole(s, seed)) result.error = "--seed takes whole numbers, got '" + v + "'";
                o.seeds.push_back(seed);
            }
            if (o.seeds.empty()) result.error = "--seed takes whole numbers, got '" + v + "'";
        } else if (a == "--stages") {
            if (!value()) break;
            const size_t dash = v.find('-');
            int32_t first = 0;
            int32_t last = 0;
            // Without a dash the one number is both ends: "7" means 7 to 7. The split is at the
            // first dash, so "-5" fails on its empty left part and "5-10-12" on its right part
            // "10-12".
            const bool parsed = dash == std::string::npos ? ParseWhole(v, first) && (last = first, true)
                                                          : ParseWhole(v.substr(0, dash), first) &&
                                                                ParseWhole(v.substr(dash + 1), last);
            if (!parsed || first < 1 || last < first || last > 100000) {
                result.error = "--stages takes A-B with 1 <= A <= B, got '" + v + "'";
                break;
            }
            o.firstStage = first;
            o.lastStage = last;
        } else if (a == "--jobs") {
            if (!value()) break;
            if (!ParseWhole(v, o.jobs) || o.jobs < 1 || o.jobs > 256) {
                result.error = "--jobs takes 1 to 256, got '" + v + "'";
                break;
            }
        } else if (a == "--max-attempts") {
            if (!value()) break;
            if (!ParseWhole(v, o.maxAttempts) || o.maxAttempts < 1 || o.maxAttempts > 1000) {
                result.error = "--max-attempts takes 1 to 1000, got '" + v + "'";
                break;
            }
        } else if (a == "--fail-over") {
            if (!value()) break;
            int32_t n = 0;
            if (!ParseWhole(v, n) || n < 1) {
                result.error = "--fail-over takes a whole number of attempts, got '" + v + "'";
                break;
            }
            // Stays unset without the option, and then the command checks no limit.
            o.failOver = n;
        } else if (a == "--csv") {
            if (!value()) break;
            o.csv = v;
        } else if (a == "--plot") {
            if (!value()) break;
            o.plot = v;
        } else if (a == "--package") {
            if (!value()) break;
            o.package = v;
        } else {
            result.error = "unknown simulate option '" + a + "'";
        }
        // Branches that only set a message, such as an unknown option or a wrong table, end the
        // loop here.
        if (!result.error.empty()) break;
    }
    return result;
}

// The 12 battles and the exit code 3 are written into the text by hand, so changing either
// elsewhere means changing it here too.
std::string SimulateUsage() {
    return "usage: muster simulate [--tables 101|103|101,103] [--stages A-B] [--profile "
           "greedy|ads|idle[,...]]\n"
           "                       [--jobs N] [--seed S[,...]] [--csv FILE] [--plot FILE.png]\n"
           "                       [--max-attempts N] [--fail-over N] [--quiet] [--package FILE]\n"
           "  Plays the stages with the real game, headless, on a temporary data folder: one run for every\n"
           "  combination of tables, profile and seed, each in its own process (--jobs at a time).\n"
           "  Stages before A are played but not listed. A stage not won after --max-attempts (12) battles\n"
           "  ends its run. --fail-over N exits with 3 when a listed stage needs more than N attempts.\n";
}

// Returns 0 when all is well or help was asked for, 2 for wrong arguments, 1 for a failed run, a
// stage not won or an output that could not be written, and 3 when only the --fail-over limit was
// exceeded.
int RunSimulateCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    const SimulateParse parsed = ParseSimulateArgs(args);
    if (parsed.help) {
        out << SimulateUsage();
        return 0;
    }
    if (!parsed.error.empty()) {
        err << "muster simulate: " << parsed.error << "\n" << SimulateUsage();
        return 2;
    }
    const SimulateOptions& options = parsed.options;
    std::vector<Run> runs;
    // This order, tables first and seeds innermost, is also the order of the reports, whichever
    // process ends first.
    for (const std::string& t : options.tables)
        for (const std::string& p : options.profiles)
            for (uint64_t s : options.seeds) runs.push_back({t, p, s, {}, "", false});
    RunAll(runs, options, err);

    int code = 0;
    for (const Run& run : runs) {
        PrintRun(run, options.quiet, out);
        const size_t wanted = static_cast<size_t>(options.lastStage - options.firstStage + 1);
        const bool allWon =
            std::all_of(run.stages.begin(), run.stages.end(), [](const SimStageResult& r) { return r.won; });
        // May replace a 3 set by an earlier run: a failure outranks an exceeded limit.
        if (!run.error.empty() || !allWon) code = 1;
        // Fewer stages than asked for, none lost and no error means the game ran out of stages:
        // asked for 1-100 with 80 reported, the note names stage 80.
        if (run.stages.size() < wanted && allWon && run.error.empty())
            out << "note: the tables end at stage "
                << (run.stages.empty() ? options.firstStage - 1 : run.stages.back().stage) << "\n";
        if (options.failOver && code == 0)
            for (const SimStageResult& r : run.stages)
                if (r.attempts > *options.failOver) code = 3;
    }
    if (options.csv) {
        std::ofstream csv(*options.csv);
        WriteCsv(runs, csv);
        // The stream keeps a failure to open the file, so one test after the writing is enough.
        if (!csv) {
            err << "muster simulate: cannot write " << *options.csv << "\n";
            // An output problem sets the code only if the runs left it at 0, so an earlier 3 is
            // kept.
            code = code ? code : 1;
        }
    }
    // Drawn after the reports and the CSV, so a missing gnuplot costs only the chart.
    if (options.plot) {
        std::string error;
        if (!WritePlot(runs, *options.plot, error)) {
            err << "muster simulate: " << error << "\n";
            code = code ? code : 1;
        } else {
            err << "simulate: chart written to " << *options.plot << "\n";
        }
    }
    return code;
}
