#pragma once
// A private cupsd under a temporary directory, reached through its own socket, so tests never
// touch the system's scheduler nor each other's.

#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace kelo::test {

class CupsSandbox {
 public:
  CupsSandbox() {
    char dir_template[] = "/tmp/kelo-cups-XXXXXX";
    if (::mkdtemp(dir_template) == nullptr) return;
    dir_ = dir_template;
    ::chmod(dir_.c_str(), 0755);
    for (const char* sub : {"spool", "tmp", "cache", "state", "log"}) {
      std::filesystem::create_directories(dir_ + "/" + sub);
    }
    socket_ = dir_ + "/cups.sock";
    std::ofstream(dir_ + "/cupsd.conf") << "Listen " << socket_ << "\n"
                                        << "LogLevel warn\nWebInterface No\nBrowsing No\n"
                                        << "DefaultAuthType None\n"
                                        << "<Location />\n  Order allow,deny\n  Allow all\n"
                                        << "</Location>\n"
                                        << "<Policy default>\n  <Limit All>\n"
                                        << "    Order deny,allow\n  </Limit>\n</Policy>\n";
    std::ofstream(dir_ + "/cups-files.conf")
        << "ServerRoot " << dir_ << "\nRequestRoot " << dir_ << "/spool\nTempDir " << dir_
        << "/tmp\nCacheDir " << dir_ << "/cache\nStateDir " << dir_ << "/state\nErrorLog " << dir_
        << "/log/error_log\nAccessLog " << dir_ << "/log/access_log\nPageLog " << dir_
        << "/log/page_log\nFileDevice No\n";
    start();
  }
  CupsSandbox(const CupsSandbox&) = delete;
  CupsSandbox& operator=(const CupsSandbox&) = delete;
  ~CupsSandbox() {
    stop(SIGTERM);
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }

  // Starts the scheduler on the sandbox's files and socket, as a restart of the service would,
  // and waits until it accepts connections.
  void start() {
    if (dir_.empty() || pid_ > 0) return;
    const std::string conf = dir_ + "/cupsd.conf";
    const std::string files = dir_ + "/cups-files.conf";
    pid_ = ::fork();
    if (pid_ == 0) {
      ::execlp("cupsd", "cupsd", "-f", "-c", conf.c_str(), "-s", files.c_str(),
               static_cast<char*>(nullptr));
      ::_exit(127);
    }
    for (int i = 0; i < 300 && !running(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }

  // Ends the scheduler with `signal` and reaps it; false when none was running.
  bool stop(int signal) {
    if (pid_ <= 0) return false;
    const bool sent = ::kill(pid_, signal) == 0;
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
    return sent;
  }

  // The scheduler accepts connections on its socket.
  bool running() const {
    if (pid_ <= 0 || ::waitpid(pid_, nullptr, WNOHANG) != 0) return false;
    const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socket_.c_str(), sizeof address.sun_path - 1);
    const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(s);
    return ok;
  }
  const std::string& socket() const { return socket_; }
  const std::string& dir() const { return dir_; }

  // The commands are built from our own names only.
  bool run(const std::string& command) const { return std::system(command.c_str()) == 0; }
  bool add_raw_queue(const std::string& name, std::uint16_t port) const {
    return run("lpadmin -h " + socket_ + " -p " + name +
               " -E -v socket://127.0.0.1:" + std::to_string(port) + " >/dev/null 2>&1");
  }
  void cancel_all_jobs() const { run("cancel -h " + socket_ + " -a >/dev/null 2>&1"); }

 private:
  std::string dir_;
  std::string socket_;
  pid_t pid_ = -1;
};

}  // namespace kelo::test
