// Local servers for the network tests: small Python programs that listen on an ephemeral port of
// 127.0.0.1 only, serve a fixed number of requests within a fixed time and then end. A test starts its
// own server and the server is killed when the test's object goes.
//
// The HTTP server answers:
//   GET  /bytes/N    200 with N bytes (byte i is i % 251) and their Content-Length
//   GET  /empty      200 with no body
//   GET  /missing    404 with a short page
//   GET  /silent     reads the request and never answers
//   GET  /trickle    200 announcing 1000000 bytes, then one byte every 50 ms
//   GET  /stall      200 announcing 1000 bytes, then 100 bytes and nothing more
//   GET  /private    200 "welcome" with Basic credentials user:secret, else 401
//   POST, PUT /echo  200 with "<method>\n<X-Test field>\n<Content-Type field>\n" and the request body
// The FTP server (pyftpdlib) takes anonymous uploads into a folder, and also knows the user "user" with the
// password "secret"; it writes the file "password-received" into the folder when a client sends a password
// other than an anonymous one.
#pragma once

#include "TemporaryFolder.h"
#include "WaitUntil.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace networktest {

constexpr const char* kHTTPServerScript = R"PY(
import http.server, socketserver, sys, threading, time
budget = int(sys.argv[1])
deadline = time.monotonic() + float(sys.argv[2])
served = [0]
class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = 'HTTP/1.1'
    def log_message(self, *args):
        pass
    def reply(self, status, body, headers=()):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header('Content-Length', str(len(body)))
        self.end_headers()
        self.wfile.write(body)
    def do_GET(self):
        served[0] += 1
        if self.path.startswith('/bytes/'):
            self.reply(200, bytes(i % 251 for i in range(int(self.path[7:]))))
        elif self.path == '/empty':
            self.reply(200, b'')
        elif self.path == '/silent':
            time.sleep(max(0.0, deadline - time.monotonic()))
        elif self.path == '/trickle':
            self.send_response(200)
            self.send_header('Content-Length', '1000000')
            self.end_headers()
            try:
                while time.monotonic() < deadline:
                    self.wfile.write(b'x')
                    self.wfile.flush()
                    time.sleep(0.05)
            except OSError:
                pass
        elif self.path == '/stall':
            self.send_response(200)
            self.send_header('Content-Length', '1000')
            self.end_headers()
            self.wfile.write(b's' * 100)
            self.wfile.flush()
            time.sleep(max(0.0, deadline - time.monotonic()))
        elif self.path == '/private':
            if self.headers.get('Authorization') == 'Basic dXNlcjpzZWNyZXQ=':
                self.reply(200, b'welcome')
            else:
                self.reply(401, b'who are you?', [('WWW-Authenticate', 'Basic realm="test"')])
        else:
            self.reply(404, b'<html>not here</html>')
    def do_echo(self):
        served[0] += 1
        body = self.rfile.read(int(self.headers.get('Content-Length', '0')))
        head = '%s\n%s\n%s\n' % (self.command, self.headers.get('X-Test', ''), self.headers.get('Content-Type', ''))
        self.reply(200, head.encode() + body)
    do_POST = do_echo
    do_PUT = do_echo
class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
server = Server(('127.0.0.1', 0), Handler)
server.timeout = 0.1
print(server.server_address[1], flush=True)
while served[0] < budget and time.monotonic() < deadline:
    server.handle_request()
time.sleep(0.5)
)PY";

constexpr const char* kFTPServerScript = R"PY(
import logging, os, sys, time, warnings
warnings.simplefilter('ignore')
logging.basicConfig(level=logging.ERROR)
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer
folder = sys.argv[1]
deadline = time.monotonic() + float(sys.argv[2])
authorizer = DummyAuthorizer()
authorizer.add_anonymous(folder, perm='elrw')
authorizer.add_user('user', 'secret', folder, perm='elrw')
class Handler(FTPHandler):
    def ftp_PASS(self, line):
        if self.username != 'anonymous':
            open(os.path.join(folder, 'password-received'), 'w').close()
        return FTPHandler.ftp_PASS(self, line)
Handler.authorizer = authorizer
Handler.passive_ports = None
server = FTPServer(('127.0.0.1', 0), Handler)
print(server.address[1], flush=True)
while time.monotonic() < deadline:
    server.serve_forever(timeout=0.1, blocking=False)
    time.sleep(0.01)
)PY";

// The Python that has the packages the install script installs.
inline std::string pythonPath()
{
    return (access("/usr/bin/python3", X_OK) == 0) ? "/usr/bin/python3" : "python3";
}

class CTestServer
{
public:
    // Starts the script with the arguments; the server prints its port as its first line.
    CTestServer(const char* script, const std::vector<std::string>& arguments)
    {
        int pipeEnds[2];
        if (pipe(pipeEnds) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);

        std::string python = pythonPath();
        std::vector<std::string> words = {python, "-c", script};
        words.insert(words.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        if (posix_spawnp(&mProcess, python.c_str(), &actions, nullptr, argv.data(), environ) != 0)
            mProcess = 0;
        posix_spawn_file_actions_destroy(&actions);
        close(pipeEnds[1]);

        // The port, once the server has started: a slow start is no fault, only one that never comes.
        std::string line;
        auto end = std::chrono::steady_clock::now() +
                   std::chrono::duration<double>(testwait::kDefaultTimeoutSeconds);
        while ((mProcess != 0) && (std::chrono::steady_clock::now() < end)) {
            pollfd descriptor = {pipeEnds[0], POLLIN, 0};
            if (poll(&descriptor, 1, 100) <= 0)
                continue;
            char c;
            if (read(pipeEnds[0], &c, 1) != 1)
                break;
            if (c == '\n') {
                mPort = std::atoi(line.c_str());
                break;
            }
            line += c;
        }
        close(pipeEnds[0]);
    }
    CTestServer(const CTestServer&) = delete;
    CTestServer& operator=(const CTestServer&) = delete;
    ~CTestServer()
    {
        if (mProcess != 0) {
            kill(mProcess, SIGKILL);
            int status;
            while ((waitpid(mProcess, &status, 0) < 0) && (errno == EINTR)) {
            }
        }
    }

    bool isRunning() const { return mPort > 0; }
    int getPort() const { return mPort; }
    std::string getURL(const std::string& scheme, const std::string& path) const
    {
        return scheme + "://127.0.0.1:" + std::to_string(mPort) + path;
    }

private:
    pid_t mProcess = 0;
    int mPort = 0;
};

// How long a server lives unless its test's object kills it first, as it does when the test ends: longer than
// any wait of a test (testwait::kDefaultTimeoutSeconds), so that a loaded machine's slow test never finds its
// server gone, and a transfer that wrongly waits for the server to end (a silent or trickling answer) runs
// past the test's wait instead of ending as if on time.
constexpr double kServerLifetimeSeconds = 2 * testwait::kDefaultTimeoutSeconds;

// An HTTP server for at most requestBudget requests, alive at most lifetimeSeconds.
inline std::unique_ptr<CTestServer> startHTTPServer(int requestBudget,
                                                    double lifetimeSeconds = kServerLifetimeSeconds)
{
    return std::make_unique<CTestServer>(
        kHTTPServerScript,
        std::vector<std::string>{std::to_string(requestBudget), std::to_string(lifetimeSeconds)});
}

// An FTP server writing into folder, alive at most lifetimeSeconds.
inline std::unique_ptr<CTestServer> startFTPServer(const std::string& folder,
                                                   double lifetimeSeconds = kServerLifetimeSeconds)
{
    return std::make_unique<CTestServer>(kFTPServerScript,
                                         std::vector<std::string>{folder, std::to_string(lifetimeSeconds)});
}

// A fixture with a local FTP server writing into a folder of the test's own; the test is skipped when the
// server can't start.
class CFTPServerFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        mFolder = makeTemporaryFolder();
        ASSERT_FALSE(mFolder.empty());
        mServer = startFTPServer(mFolder);
        if (!mServer->isRunning())
            GTEST_SKIP() << "the local FTP server did not start (python3-pyftpdlib missing?)";
    }
    void TearDown() override
    {
        mServer.reset();
        removeTemporaryFolder(mFolder);
    }

    std::string mFolder;
    std::unique_ptr<CTestServer> mServer;
};

// The byte at index i of /bytes/N.
inline unsigned char patternByte(size_t i)
{
    return (unsigned char)(i % 251);
}

} // namespace networktest
