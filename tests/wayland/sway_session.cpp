#include "tests/wayland/sway_session.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/common/x_session.h"

namespace {

constexpr uid_t kSessionUser = 1000;  // sway's user when the tests run as root
constexpr const char* kPath = "PATH=/usr/local/bin:/usr/bin:/bin";

// A directory of the session, given to its user when that is another.
void Own(const std::string& path, mode_t mode, bool other_user) {
  mkdir(path.c_str(), mode);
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

// The variables of the session's environment file that its programs need.
std::vector<std::string> SessionVariables(const std::string& path, std::string& x_display) {
  std::vector<std::string> out;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    for (const char* name : {"WAYLAND_DISPLAY=", "SWAYSOCK=", "DISPLAY="}) {
      if (line.rfind(name, 0) != 0) continue;
      out.push_back(line);
      if (std::string(name) == "DISPLAY=") x_display = line.substr(8);
    }
  }
  return out;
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

SwaySession::SwaySession(const Setup& setup, const std::string& dir)
    : dir_(dir), as_other_user_(geteuid() == 0) {
  own_namespaces_ = as_other_user_ && CanUnshare();
  for (const char* tool : {"sway", "swaymsg", "grim", "wtype", "setpriv", "unshare", "nsenter"}) {
    if (FindTool(tool).empty()) {
      why_ = std::string(tool) + " is not installed (scripts/deps.sh installs it)";
      return;
    }
  }
  if (setup.Xwayland && FindTool("Xwayland").empty()) {
    why_ = "Xwayland is not installed (scripts/deps.sh installs it)";
    return;
  }
  const std::string name = std::filesystem::path(dir_).filename();
  chmod(dir_.c_str(), 0755);
  Own(dir_ + "/tmp", 01777, false);  // the namespace's /tmp
  Own(dir_ + "/tmp/" + name, 0755, false);
  Own(dir_ + "/run", 0700, as_other_user_);
  Own(dir_ + "/home", 0700, as_other_user_);
  Own(dir_ + "/shots", 0755, as_other_user_);
  Own(dir_ + "/bin", 0755, false);

  const std::string env_file = dir_ + "/home/session.env";  // written by the session's user
  {
    std::ofstream config(dir_ + "/config");
    config << "xwayland " << (setup.Xwayland ? "enable" : "disable") << "\n"
           << "output HEADLESS-1 resolution " << setup.Width << "x" << setup.Height << " scale "
           << setup.Scale << " position 0 0\n"
           << "seat seat0 pointer_constraint enable\n"
           << "seat seat0 fallback true\n"
           << "default_border none\n"
           << "exec sh -c 'env > " << env_file << ".part && mv " << env_file << ".part " << env_file
           << "'\n";
  }
  std::vector<std::string> sway = {"env",
                                   "-i",
                                   kPath,
                                   "HOME=" + dir_ + "/home",
                                   "XDG_RUNTIME_DIR=" + dir_ + "/run",
                                   "WLR_BACKENDS=headless",
                                   "WLR_LIBINPUT_NO_DEVICES=1",
                                   "WLR_RENDERER=pixman",
                                   "sway",
                                   "-c",
                                   dir_ + "/config"};
  std::vector<std::string> argv;
  if (own_namespaces_) {
    // The session's directory at its own path in the namespace's /tmp.
    std::string script =
        "mount --bind \"$1\" \"$1/tmp/$2\" && mount --rbind \"$1/tmp\" /tmp && exec";
    for (const std::string& a : AsSessionUser()) script += " " + a;
    for (const std::string& a : sway) script += " '" + a + "'";
    argv = {"unshare", "--mount", "--net", "--propagation", "private", "sh", "-c", script,
            "sh",      dir_,      name};
  } else if (as_other_user_) {  // the machine's namespaces: Xwayland takes a free display
    argv = AsSessionUser();
    argv.insert(argv.end(), sway.begin(), sway.end());
  } else {
    argv = sway;
  }
  sway_ = ::Spawn(argv, dir_ + "/sway.log");
  const bool started = WaitFor([&] {
    return access(env_file.c_str(), F_OK) == 0 || waitpid(sway_, nullptr, WNOHANG) == sway_;
  });
  if (!started || access(env_file.c_str(), F_OK) != 0) {
    why_ = "sway did not start; see " + dir_ + "/sway.log";
    return;
  }
  environment_ = {kPath, "HOME=" + dir_ + "/home", "XDG_RUNTIME_DIR=" + dir_ + "/run",
                  "LANG=C.UTF-8"};
  for (const std::string& v : SessionVariables(env_file, x_display_)) environment_.push_back(v);
  ready_ = true;
}

SwaySession::~SwaySession() { Stop(sway_); }

std::string SwaySession::Install(const std::string& path) {
  const std::string to = dir_ + "/bin/" + std::filesystem::path(path).filename().string();
  std::filesystem::copy_file(path, to, std::filesystem::copy_options::overwrite_existing);
  chmod(to.c_str(), 0755);
  return to;
}

std::vector<std::string> SwaySession::Command(const std::vector<std::string>& argv,
                                              const std::vector<std::string>& extra) const {
  std::vector<std::string> command;
  if (own_namespaces_) command = {"nsenter", "--target", std::to_string(sway_), "--mount", "--net"};
  if (as_other_user_)
    for (const std::string& a : AsSessionUser()) command.push_back(a);
  command.push_back("env");
  command.push_back("-i");
  for (const std::string& v : environment_) command.push_back(v);
  for (const std::string& v : extra) command.push_back(v);
  for (const std::string& a : argv) command.push_back(a);
  return command;
}

pid_t SwaySession::Spawn(const std::vector<std::string>& argv,
                         const std::vector<std::string>& extra, const std::string& log_path) {
  return ::Spawn(Command(argv, extra), log_path);
}

bool SwaySession::Call(const std::vector<std::string>& argv) {
  const pid_t pid = Spawn(argv, {}, dir_ + "/calls.log");
  const std::optional<int> status = WaitForExit(pid, std::chrono::seconds(30));
  if (!status) Stop(pid);
  return status == 0;
}

QImage SwaySession::Screenshot() {
  const std::string path = dir_ + "/shots/" + std::to_string(shots_++) + ".png";
  if (!Call({"grim", path})) return QImage();
  QImage shot(QString::fromStdString(path));
  std::filesystem::remove(path);
  return shot.isNull() ? shot : shot.convertToFormat(QImage::Format_RGB32);
}

SessionPointer::SessionPointer(SwaySession& session) {
  int to[2], from[2];
  if (pipe2(to, O_CLOEXEC) != 0) return;
  if (pipe2(from, O_CLOEXEC) != 0) {
    close(to[0]);
    close(to[1]);
    return;
  }
  const std::vector<std::string> argv =
      session.Command({session.Dir() + "/bin/virtual_pointer"}, {});
  const std::string log = session.Dir() + "/virtual_pointer.log";
  pid_ = fork();
  if (pid_ == 0) {
    dup2(to[0], 0);
    dup2(from[1], 1);
    const int err = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (err >= 0) dup2(err, 2);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  close(to[0]);
  close(from[1]);
  to_ = fdopen(to[1], "w");
  from_ = fdopen(from[0], "r");
  ready_ = ReadLine() == "ready";
}

SessionPointer::~SessionPointer() {
  if (to_ != nullptr) fclose(to_);  // the end of its input ends it
  if (pid_ > 0 && !WaitForExit(pid_, std::chrono::seconds(10))) Stop(pid_);
  if (from_ != nullptr) fclose(from_);
}

bool SessionPointer::Send(const std::string& line) {
  if (to_ == nullptr) return false;
  return std::fputs((line + "\n").c_str(), to_) >= 0 && std::fflush(to_) == 0;
}

// One line of its output, waiting up to half a minute.
std::string SessionPointer::ReadLine() {
  if (from_ == nullptr) return "";
  std::string line;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  pollfd p{fileno(from_), POLLIN, 0};
  while (std::chrono::steady_clock::now() < deadline) {
    if (poll(&p, 1, 200) <= 0) continue;
    char c;
    if (read(p.fd, &c, 1) != 1) break;
    if (c == '\n') return line;
    line += c;
  }
  return "";
}

void SessionPointer::Move(double dx, double dy) {
  std::ostringstream line;
  line << "move " << dx << " " << dy;
  Send(line.str());
}

void SessionPointer::To(int x, int y, int w, int h) {
  Send("to " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(w) + " " +
       std::to_string(h));
}

void SessionPointer::Press(int button) { Send("press " + std::to_string(button)); }
void SessionPointer::Release(int button) { Send("release " + std::to_string(button)); }

bool SessionPointer::Sync() { return Send("sync") && ReadLine() == "ok"; }
