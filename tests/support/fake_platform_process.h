#pragma once

// Starts the fake platform server (tests/fake_platform/server.py) for a test
// run under test_network.sh, and stops it with the test.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace ruvo::testing_support {

class FakePlatformProcess {
public:
    explicit FakePlatformProcess(const std::string& record_file = {})
    {
        const char* server = std::getenv("RUVO_FAKE_PLATFORM");
        if (server == nullptr)
            return;
        int to_child[2];
        int from_child[2];
        if (::pipe(to_child) != 0 || ::pipe(from_child) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, to_child[0], 0);
        posix_spawn_file_actions_adddup2(&actions, from_child[1], 1);
        posix_spawn_file_actions_addclose(&actions, to_child[1]);
        posix_spawn_file_actions_addclose(&actions, from_child[0]);
        std::vector<std::string> words = {"python3", server, "--port", "0", "--max-lifetime", "300"};
        if (!record_file.empty()) {
            words.push_back("--record");
            words.push_back(record_file);
        }
        std::vector<char*> argv;
        for (auto& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        int spawned = posix_spawnp(&m_pid, "python3", &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(to_child[0]);
        ::close(from_child[1]);
        m_stdin = to_child[1];
        if (spawned != 0) {
            m_pid = -1;
            ::close(from_child[0]);
            return;
        }
        // First line: {"port": N}
        std::string line;
        char c = 0;
        while (::read(from_child[0], &c, 1) == 1 && c != '\n')
            line += c;
        ::close(from_child[0]);
        auto colon = line.find(':');
        if (colon != std::string::npos)
            m_port = std::atoi(line.c_str() + colon + 1);
    }

    ~FakePlatformProcess()
    {
        if (m_stdin >= 0)
            ::close(m_stdin);  // the server stops when its input closes
        if (m_pid > 0) {
            int status = 0;
            ::waitpid(m_pid, &status, 0);
        }
    }

    FakePlatformProcess(const FakePlatformProcess&) = delete;
    FakePlatformProcess& operator=(const FakePlatformProcess&) = delete;

    [[nodiscard]] bool running() const { return m_port > 0; }
    [[nodiscard]] int port() const { return m_port; }
    [[nodiscard]] std::string address(const std::string& host) const
    {
        return "https://" + host + ":" + std::to_string(m_port) + "/";
    }

private:
    pid_t m_pid = -1;
    int m_stdin = -1;
    int m_port = 0;
};

}  // namespace ruvo::testing_support
