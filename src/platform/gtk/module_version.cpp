// What the program asks the window module before running it: the release it
// comes from, and whether the display opens (cli/module_interface.h).

#include <fcntl.h>
#include <gtk/gtk.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "app/command_line.h"
#include "config/identity.h"

#define RUVO_MODULE_EXPORT extern "C" __attribute__((visibility("default")))

RUVO_MODULE_EXPORT const char* ruvo_module_version();
RUVO_MODULE_EXPORT const char* ruvo_display_problem();

namespace {

// Standard error diverted into an anonymous file while it lives: Xlib writes
// there when a display refuses the connection, and the program's one line
// must be all the user reads. What was held is written out only on release().
class HeldStandardError {
public:
    HeldStandardError()
    {
        std::fflush(stderr);
        int held = ::memfd_create("ruvo-held-stderr", MFD_CLOEXEC);
        int saved = held >= 0 ? ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0) : -1;
        if (saved >= 0 && ::dup2(held, STDERR_FILENO) >= 0) {
            m_held = held;
            m_saved = saved;
            return;
        }
        if (saved >= 0)
            ::close(saved);
        if (held >= 0)
            ::close(held);
    }
    HeldStandardError(const HeldStandardError&) = delete;
    HeldStandardError& operator=(const HeldStandardError&) = delete;
    ~HeldStandardError() { put_back(false); }

    void release() { put_back(true); }

private:
    void put_back(bool write_out)
    {
        if (m_saved < 0)
            return;
        std::fflush(stderr);
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
        m_saved = -1;
        if (write_out && ::lseek(m_held, 0, SEEK_SET) == 0) {
            char buffer[4096];
            ssize_t count = 0;
            while ((count = ::read(m_held, buffer, sizeof buffer)) > 0) {
                if (::write(STDERR_FILENO, buffer, static_cast<std::size_t>(count)) != count)
                    break;
            }
        }
        ::close(m_held);
        m_held = -1;
    }

    int m_held = -1;
    int m_saved = -1;
};

std::string_view environment(const char* name)
{
    const char* value = g_getenv(name);
    return value != nullptr ? value : "";
}

}  // namespace

const char* ruvo_module_version()
{
    // A literal, so null-terminated.
    return ruvo::config::RELEASE_VERSION.data();
}

const char* ruvo_display_problem()
{
    HeldStandardError held;
    // Opened now, before any GtkApplication, so that a display that cannot
    // be reached gives a sentence rather than GTK's warning.
    if (gtk_init_check()) {
        held.release();
        return nullptr;
    }
    static std::string message;
    message = ruvo::app::unreachable_display_message(environment("WAYLAND_DISPLAY"), environment("DISPLAY"));
    return message.c_str();
}
