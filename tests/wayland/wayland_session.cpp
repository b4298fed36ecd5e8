/*
 * Runs a compositor in a directory of its own and starts other programs beside it under the same
 * user, environment and namespaces. The constructor lays out the directories and base variables,
 * and Start launches the compositor, as another user when the tests run as root, and polls until
 * it is ready. Spawn, Call and Screenshot then all go through Command, which rebuilds that setting
 * around a program from compositor_, own_namespaces_ and environment_. The destructor ends the
 * compositor with its whole process tree. The free functions at the top read /proc, both for that
 * cleanup and for measuring processor time.
 */
#include "tests/wayland/wayland_session.h"

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>

#include "testing/x_session.h"

namespace {

constexpr uid_t kSessionUser = 1000;  // the session's user when the tests run as root
constexpr const char* kPath = "PATH=/usr/local/bin:/usr/bin:/bin";

// A directory of the session, given to its user when that is another.
void Own(const std::string& path, mode_t mode, bool other_user) {
  mkdir(path.c_str(), mode);
  // The umask trims mkdir's mode (01777 becomes 01755 under 022), and an existing directory keeps
  // its old one; chmod sets the exact mode in both cases.
  chmod(path.c_str(), mode);
  if (other_user && chown(path.c_str(), kSessionUser, kSessionUser) != 0) std::perror(path.c_str());
}

// Whether this process may make mount and network namespaces (a container may refuse).
bool CanUnshare() {
  return std::system("unshare --mount --net --propagation private true >/dev/null 2>&1") == 0;
}

std::vector<std::string> AsSessionUser() {
  const std::string id = std::to_string(kSessionUser);
  return {"setpriv", "--reuid=" + id, "--regid=" + id, "--clear-groups"};
}

// The children of a process, from /proc (every thread's list).
std::vector<pid_t> Children(pid_t pid) {
  std::vector<pid_t> out;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR* dir = opendir(tasks.c_str());
  if (dir == nullptr) return out;
  while (dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    std::ifstream in(tasks + "/" + entry->d_name + "/children");
    pid_t child;
    while (in >> child) out.push_back(child);
  }
  closedir(dir);
  return out;
}

// utime + stime of one process, in clock ticks (fields 14 and 15 of its stat, after the
// command's closing parenthesis).
int64_t OwnTicks(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), {});
  // The last parenthesis, because the command's name may itself contain spaces and parentheses.
  const size_t close = stat.rfind(')');
  if (close == std::string::npos) return 0;
  // Skipping ") " leaves field 3, the state, as the first word, which is why the count below
  // starts at 3.
  std::istringstream fields(stat.substr(close + 2));
  std::string field;
  int64_t utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = std::stoll(field);
    if (i == 15) stime = std::stoll(field);
  }
  return utime + stime;
}

}  // namespace

std::string FindTool(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    const std::string candidate = dir + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

// Sums the live tree below root, root included. A process that has already gone has no stat to
// read and adds 0, so a later total can be smaller than an earlier one.
int64_t ProcessorTicks(pid_t root) {
  int64_t ticks = OwnTicks(root);
  for (pid_t child : Children(root)) ticks += ProcessorTicks(child);
  return ticks;
}

// The average number of cores kept busy: 50 ticks over 2 s at 100 ticks a second give 0.25. An
// empty span gives 0 instead of a division by zero.
double CoreShare(int64_t ticks, std::chrono::steady_clock::duration span) {
  const double seconds = std::chrono::duration<double>(span).count();
  return seconds > 0 ? double(ticks) / double(sysconf(_SC_CLK_TCK)) / seconds : 0;
}

WaylandSession::WaylandSession(const std::string& dir) : dir_(dir), as_other_user_(geteuid() == 0) {
  const std::string name = std::filesystem::path(dir_).filename();
  chmod(dir_.c_str(), 0755);
  Own(dir_ + "/tmp", 01777, false);  // the namespace's /tmp
  // The mount point on which Start binds the session's directory, so it must exist before the
  // script runs.
  Own(dir_ + "/tmp/" + name, 0755, false);
  Own(dir_ + "/run", 0700, as_other_user_);
  Own(dir_ + "/home", 0700, as_other_user_);
  Own(dir_ + "/shots", 0755, as_other_user_);
  Own(dir_ + "/bin", 0755, false);
  environment_ = {kPath, "HOME=" + dir_ + "/home", "XDG_RUNTIME_DIR=" + dir_ + "/run",
                  "LANG=C.UTF-8"};
}

// The compositor's descendants too: a D-Bus session's runner leaves its program and its bus
// behind when it is ended.
WaylandSession::~WaylandSession() {
  if (compositor_ <= 0) return;
  std::vector<pid_t> all;
  std::function<void(pid_t)> gather = [&](pid_t pid) {
    for (pid_t child : Children(pid)) {
      all.push_back(child);
      gather(child);
    }
  };
  // Gathered before the compositor is stopped: once it dies its children get another parent and
  // can no longer be found from its pid.
  gather(compositor_);
  Stop(compositor_);
  for (pid_t pid : all) kill(pid, SIGTERM);
  const bool gone = WaitFor(
      [&] {
        for (pid_t pid : all)
          if (access(("/proc/" + std::to_string(pid)).c_str(), F_OK) == 0) return false;
        return true;
      },
      std::chrono::seconds(5));
  if (!gone)
    for (pid_t pid : all) kill(pid, SIGKILL);
}

bool WaylandSession::Start(const std::vector<std::string>& argv,
                           const std::vector<std::string>& env, bool own_namespaces,
                           const std::function<bool()>& ready, const std::string& what) {
  for (const char* tool : {"setpriv", "unshare", "nsenter"}) {
    if (FindTool(tool).empty()) {
      why_ = std::string(tool) + " is not installed";
      return false;
    }
  }
  // Without root or the right to unshare, the session runs in the namespaces of the tests, and
  // Command then leaves out nsenter.
  own_namespaces_ = own_namespaces && as_other_user_ && CanUnshare();
  std::vector<std::string> command = {"env", "-i"};
  command.insert(command.end(), environment_.begin(), environment_.end());
  command.insert(command.end(), env.begin(), env.end());
  command.insert(command.end(), argv.begin(), argv.end());
  std::vector<std::string> full;
  if (own_namespaces_) {
    // The session's directory at its own path in the namespace's /tmp.
    const std::string name = std::filesystem::path(dir_).filename();
    // $1 is the directory and $2 its name. For /tmp/s, /tmp/s is first bound on /tmp/s/tmp/s, then
    // /tmp/s/tmp covers /tmp, so /tmp/s still leads to the same files. The second mount must be
    // recursive to carry the first along. The exec keeps the pid, so compositor_ can serve as
    // nsenter's target.
    std::string script =
        "mount --bind \"$1\" \"$1/tmp/$2\" && mount --rbind \"$1/tmp\" /tmp && exec";
    for (const std::string& a : AsSessionUser()) script += " " + a;
    // The quotes keep spaces and $ from the shell; an argument must not contain a single quote
    // itself.
    for (const std::string& a : command) script += " '" + a + "'";
    full = {"unshare", "--mount", "--net", "--propagation", "private", "sh", "-c", script,
            "sh",      dir_,      name};
  } else if (as_other_user_) {
    full = AsSessionUser();
    full.insert(full.end(), command.begin(), command.end());
  } else {
    full = command;
  }
  compositor_ = ::Spawn(full, dir_ + "/compositor.log");
  bool ended = false;
  WaitFor([&] {
    // This reaps the process, so the result is kept in ended, and compositor_ is zeroed below lest
    // the destructor signal a pid that is no longer ours.
    ended = waitpid(compositor_, nullptr, WNOHANG) == compositor_;
    return ended || ready();
  });
  if (ended || !ready()) {
    if (ended) compositor_ = 0;
    why_ = what + " did not start; see " + dir_ + "/compositor.log";
    return false;
  }
  ready_ = true;
  return true;
}

// Reaches only programs started afterwards; env takes the last of two settings of one name.
void WaylandSession::AddVariables(const std::vector<std::string>& variables) {
  environment_.insert(environment_.end(), variables.begin(), variables.end());
}

std::string WaylandSession::Install(const std::string& path) {
  const std::string to = dir_ + "/bin/" + std::filesystem::path(path).filename().string();
  std::filesystem::copy_file(path, to, std::filesystem::copy_options::overwrite_existing);
  chmod(to.c_str(), 0755);
  return to;
}

// Root's own access check would say nothing about the session's user, so test runs as that user. A
// timeout counts as no.
bool WaylandSession::RunnableBySessionUser(const std::string& path) const {
  if (!as_other_user_) return access(path.c_str(), X_OK) == 0;
  std::vector<std::string> test = AsSessionUser();
  test.insert(test.end(), {"test", "-x", path});
  const pid_t pid = ::Spawn(test, dir_ + "/calls.log");
  return WaitForExit(pid, std::chrono::seconds(30)) == 0;
}

std::vector<std::string> WaylandSession::Command(const std::vector<std::string>& argv,
                                                 const std::vector<std::string>& extra) const {
  std::vector<std::string> command;
  // The order matters: entering the namespaces needs root, which setpriv then gives up, and env -i
  // comes last to clear what was inherited.
  if (own_namespaces_)
    command = {"nsenter", "--target", std::to_string(compositor_), "--mount", "--net"};
  if (as_other_user_)
    for (const std::string& a : AsSessionUser()) command.push_back(a);
  command.push_back("env");
  command.push_back("-i");
  for (const std::string& v : environment_) command.push_back(v);
  for (const std::string& v : extra) command.push_back(v);
  for (const std::string& a : argv) command.push_back(a);
  return command;
}

pid_t WaylandSession::Spawn(const std::vector<std::string>& argv,
                            const std::vector<std::string>& extra, const std::string& log_path) {
  return ::Spawn(Command(argv, extra), log_path);
}

// True only for exit status 0; a program still running after 30 s is stopped and counts as failed.
bool WaylandSession::Call(const std::vector<std::string>& argv) {
  const pid_t pid = Spawn(argv, {}, dir_ + "/calls.log");
  const std::optional<int> status = WaitForExit(pid, std::chrono::seconds(30));
  if (!status) Stop(pid);
  return status == 0;
}

QImage WaylandSession::Screenshot() {
  const std::string path = dir_ + "/shots/" + std::to_string(shots_++) + ".png";
  if (!Call({"grim", path})) return QImage();
  QImage shot(QString::fromStdString(path));
  std::filesystem::remove(path);
  // One format without alpha for every shot, so that images can be compared directly; a failed
  // shot stays null.
  return shot.isNull() ? shot : shot.convertToFormat(QImage::Format_RGB32);
}
