// The unchanged program as a screen reader meets it: a private D-Bus session
// bus with the accessibility bus on it, the program started on the test's
// display against the simulated board, and its window read over AT-SPI.
#pragma once

#include <atspi/atspi.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "child_program.h"
#include "private_session_bus.h"

// The simulated board as the program's library sees it, driven through the
// file the library reads on every scan.
class BoardFile {
public:
    explicit BoardFile(const std::string& path) : path_(path) { plugIn(512); }
    ~BoardFile() { std::remove(path_.c_str()); }
    void plugIn(int value) { write("1 " + std::to_string(value)); }
    void unplug() { write("0"); }
    const std::string& path() const { return path_; }

private:
    void write(const std::string& text) {
        // Written aside and renamed, so that a scan never reads half a file.
        const std::string aside = path_ + ".new";
        std::ofstream(aside) << text << "\n";
        std::rename(aside.c_str(), path_.c_str());
    }
    std::string path_;
};

// The program binary as a child process (tests/support/child_program.h), on
// the test's display and the private bus, against the simulated board.
class ProgramProcess {
public:
    // `settings` ("NAME=value") come on top of the test's own environment;
    // `arguments` follow the program's name.
    explicit ProgramProcess(const std::string& boardFile, const std::vector<std::string>& settings = {},
                            const std::vector<std::string>& arguments = {})
        : child_(launch(boardFile, settings, arguments)) {}

    pid_t pid() const { return child_.pid(); }

    // The exit status once the program has ended within `seconds`; -1 if it still runs.
    int exitStatus(int seconds = 30) { return child_.waitWithin(std::chrono::seconds(seconds)).value_or(-1); }

private:
    static ChildLaunch launch(const std::string& boardFile, const std::vector<std::string>& settings,
                              const std::vector<std::string>& arguments) {
        ChildLaunch launch;
        launch.command = {PEGELBLICK_PROGRAM};
        launch.command.insert(launch.command.end(), arguments.begin(), arguments.end());
        launch.errorsToTest = true;
        // The toolkit's accessibility bridge on, whatever the test's environment says.
        launch.environment = {"NO_AT_BRIDGE", "LD_LIBRARY_PATH=" PEGELBLICK_SIM_DIR, "SIM_BOARD_FILE=" + boardFile};
        launch.environment.insert(launch.environment.end(), settings.begin(), settings.end());
        return launch;
    }

    ChildProgram child_;
};

// Lets libatspi deliver what has arrived, for `ms` milliseconds.
inline void pumpEvents(int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    do {
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } while (std::chrono::steady_clock::now() < end);
}

// Pumps events until `done` holds; false after the time-out.
inline bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 30000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        pumpEvents(20);
    }
    return true;
}

// Small owning wrappers over libatspi's reference-counted objects and strings.
struct Accessible {
    AtspiAccessible* object = nullptr;
    Accessible() = default;
    explicit Accessible(AtspiAccessible* o) : object(o) {}
    Accessible(const Accessible& other)
        : object(other.object ? static_cast<AtspiAccessible*>(g_object_ref(other.object)) : nullptr) {}
    Accessible& operator=(Accessible other) {
        std::swap(object, other.object);
        return *this;
    }
    ~Accessible() {
        if (object) g_object_unref(object);
    }
    explicit operator bool() const { return object != nullptr; }

    // Names and states are read afresh, not from libatspi's cache. (Switching
    // the cache off instead makes libatspi call the program from inside its
    // own event handling, where it deadlocks.)
    std::string name() const {
        atspi_accessible_clear_cache(object);
        return taken(atspi_accessible_get_name(object, nullptr));
    }
    AtspiRole role() const { return atspi_accessible_get_role(object, nullptr); }
    int childCount() const { return atspi_accessible_get_child_count(object, nullptr); }
    Accessible child(int i) const { return Accessible(atspi_accessible_get_child_at_index(object, i, nullptr)); }
    bool has(AtspiStateType state) const {
        atspi_accessible_clear_cache(object);
        AtspiStateSet* states = atspi_accessible_get_state_set(object);
        const bool result = states && atspi_state_set_contains(states, state);
        if (states) g_object_unref(states);
        return result;
    }
    // The first object in this one's subtree (itself included) for which `match` holds.
    Accessible find(const std::function<bool(const Accessible&)>& match) const {
        if (match(*this)) return *this;
        for (int i = 0, n = childCount(); i < n; ++i)
            if (Accessible found = child(i).find(match)) return found;
        return Accessible();
    }
    Accessible findRole(AtspiRole wanted, const std::string& withName = "") const {
        return find(
            [&](const Accessible& a) { return a.role() == wanted && (withName.empty() || a.name() == withName); });
    }

    static std::string taken(gchar* text) {
        std::string result = text ? text : "";
        g_free(text);
        return result;
    }
};

// The application object the program registered with the accessibility bus.
inline Accessible applicationOf(pid_t pid) {
    Accessible desktop(atspi_get_desktop(0));
    for (int i = 0, n = desktop.childCount(); i < n; ++i) {
        Accessible application = desktop.child(i);
        if (application && atspi_accessible_get_process_id(application.object, nullptr) == static_cast<guint>(pid))
            return application;
    }
    return Accessible();
}

// The applications on the accessibility bus, for failure messages.
inline std::string applicationsShown() {
    std::string list;
    Accessible desktop(atspi_get_desktop(0));
    for (int i = 0, n = desktop.childCount(); i < n; ++i) {
        Accessible application = desktop.child(i);
        if (!application) continue;
        list += "'" + application.name() + "' (process " +
                std::to_string(atspi_accessible_get_process_id(application.object, nullptr)) + ") ";
    }
    return list.empty() ? "none" : list;
}

// The events of one kind that arrive while it is registered, each as the
// role of its source, its kind and its text (the new name, the inserted or
// deleted text).
class EventRecorder {
public:
    struct Event {
        AtspiRole sourceRole;
        std::string type, text;
    };

    explicit EventRecorder(const char* kind) : kind_(kind) {
        listener_ = atspi_event_listener_new(&EventRecorder::received, this, nullptr);
        registered_ = atspi_event_listener_register(listener_, kind, nullptr);
    }
    ~EventRecorder() {
        atspi_event_listener_deregister(listener_, kind_.c_str(), nullptr);
        g_object_unref(listener_);
    }
    bool registered() const { return registered_; }

    // The texts of the events from objects of one role, in order.
    std::vector<std::string> toldBy(AtspiRole role) const {
        std::vector<std::string> told;
        for (const Event& e : events)
            if (e.sourceRole == role) told.push_back(e.text);
        return told;
    }

    std::vector<Event> events;

private:
    static void received(AtspiEvent* event, void* self) {
        Event recorded{atspi_accessible_get_role(event->source, nullptr), event->type ? event->type : "", ""};
        if (G_VALUE_HOLDS_STRING(&event->any_data) && g_value_get_string(&event->any_data))
            recorded.text = g_value_get_string(&event->any_data);
        static_cast<EventRecorder*>(self)->events.push_back(recorded);
        g_boxed_free(atspi_event_get_type(), event);
    }

    std::string kind_;
    AtspiEventListener* listener_ = nullptr;
    bool registered_ = false;
};
