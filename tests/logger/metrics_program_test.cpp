// pegelblick-logger with --metrics, a child of the test against the
// simulated board: a real Prometheus server (Debian's, started by the test
// on loopback) scrapes it, and its query API gives back what the board was
// set to; promtool checks the page; wrong values and a port in use end the
// logger before it samples.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "board_file.h"
#include "child_program.h"
#include "loopback_ports.h"
#include "mqtt_broker.h"
#include "poll_until.h"
#include "prometheus_server.h"
#include "temporary_folder.h"
#include "text_lines.h"

namespace {

using namespace std::chrono_literals;

// The fixture ties a simulated board to the logger processes started against it. Tests set the
// board with plug, start a logger with servingLogger and then reach it through url, which uses the
// port that servingLogger stored last.
class MetricsProgramTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so no logger is started without a
    // folder to work in.
    void SetUp() override { ASSERT_FALSE(temporary.path().empty()) << "no temporary folder"; }

    // The tests write "1 512" for a board that reads 512 and "0" for no board. It may be called
    // while a logger runs, which is how a board is changed or pulled in mid-run.
    void plug(const std::string& state) { board.plug(state); }

    ChildLaunch logger(const std::vector<std::string>& arguments) const {
        return board.launch(PEGELBLICK_LOGGER, arguments);
    }

    // The logger serving on a free loopback port (port), once its page
    // answers; another port is tried if someone took the one picked.
    std::unique_ptr<ChildProgram> servingLogger(const std::vector<std::string>& extra = {}) {
        // Declared outside the loop so that the last logger tried is still there for the failure
        // message and the return value. Assigning the next attempt destroys the previous child.
        std::unique_ptr<ChildProgram> program;
        for (int attempt = 0; attempt < 5; ++attempt) {
            // The port is only known to be free at this moment; another process can take it before
            // the logger binds it, hence the attempts.
            port = freeLoopbackPorts(1).at(0);
            std::vector<std::string> arguments = {"--metrics=127.0.0.1:" + std::to_string(port)};
            arguments.insert(arguments.end(), extra.begin(), extra.end());
            program = std::make_unique<ChildProgram>(logger(arguments));
            // The wait ends either when the page answers or when the logger has exited, so a
            // logger that fails at once does not cost the whole timeout. The second running check
            // tells these two apart.
            if (pollUntil([&] { return !program->running() || httpGet(url("/metrics")); }, 10000) && program->running())
                return program;
            // Only a lost race for the port is worth another try. Any other failure would repeat
            // itself, so it is reported straight away.
            if (program->errors().find("Address already in use") == std::string::npos) break;
        }
        // This marks the test as failed but does not stop it, and the pointer returned is not
        // null. Callers therefore assert running() themselves before they go on.
        ADD_FAILURE() << "the logger does not serve: " << program->errors();
        return program;
    }

    // Valid only after servingLogger has set the port; before that it would name port 0.
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }

    TemporaryFolder temporary{"metrics-program-test"};
    // Must stay below the temporary folder: members are initialised in declaration order and this
    // one uses the folder's path. Destruction runs the other way round, so the folder goes last.
    BoardFile board{temporary.path() + "/board"};
    int port = 0;
};

// One logger and one Prometheus live through four board states: 512, 700, unplugged, 300. The
// order matters, since the check after unplugging expects the 700 from the step before.
TEST_F(MetricsProgramTest, PrometheusScrapesTheBoardsValueAndSeesTheBoardGo) {
    std::unique_ptr<ChildProgram> program = servingLogger();
    ASSERT_TRUE(program->running());
    PrometheusServer prometheus("127.0.0.1:" + std::to_string(port));
    ASSERT_TRUE(prometheus.ready()) << prometheus.log();

    // The metric up is Prometheus's own record of whether the scrape worked, while pegelblick_up
    // comes from the page and tells of the board. Checking up first separates a failed scrape from
    // a wrong value.
    EXPECT_TRUE(prometheus.reaches("up", "1")) << "the scrape fails: " << prometheus.log();
    EXPECT_TRUE(prometheus.reaches("pegelblick_input_raw", "512")) << prometheus.log();
    EXPECT_EQ(prometheus.value("pegelblick_up"), "1");
    // The expected volts fit raw * 3.6 / 1023, rounded to three places: 512 gives 1.802, 700 gives
    // 2.463 and 300 gives 1.056.
    EXPECT_EQ(prometheus.value("pegelblick_input_volts"), "1.802");
    EXPECT_EQ(prometheus.value("pegelblick_build_info{version=\"" PEGELBLICK_VERSION "\"}"), "1");

    plug("1 700");
    EXPECT_TRUE(prometheus.reaches("pegelblick_input_raw", "700")) << prometheus.log();
    EXPECT_EQ(prometheus.value("pegelblick_input_volts"), "2.463");

    plug("0");
    EXPECT_TRUE(prometheus.reaches("pegelblick_up", "0")) << prometheus.log();
    // The last good reading stays, and the ticks without a board are counted.
    EXPECT_EQ(prometheus.value("pegelblick_input_raw"), "700");
    // A comparison in PromQL filters: the sample comes back only if it holds, so has_value() is
    // the test of the condition. Without the "> 0" a counter standing at 0 would pass too.
    EXPECT_TRUE(prometheus.value("pegelblick_readings_total{state=\"no-board\"} > 0").has_value());
    EXPECT_TRUE(prometheus.value("pegelblick_readings_total{state=\"ok\"} > 10").has_value());

    plug("1 300");
    EXPECT_TRUE(prometheus.reaches("pegelblick_up", "1")) << prometheus.log();
    EXPECT_TRUE(prometheus.reaches("pegelblick_input_raw", "300")) << prometheus.log();

    // Sampling went on through it all: rows on standard output, a clean end.
    program->signal(SIGTERM);
    // An exit status of 0 shows that the logger handled SIGTERM and ended by itself.
    ASSERT_EQ(program->waitWithin(5s), 0) << program->errors();
    EXPECT_GT(linesOf(program->output()).size(), 50u);
    // The leading comma skips the time column, which cannot be foreseen. The line feed right after
    // ok also shows that rows end in a bare LF here, not in CR LF.
    EXPECT_NE(program->output().find(",300,1.056,ok\n"), std::string::npos);
}

// promtool, Prometheus's own checker, takes the page as it is before the
// first good reading, with one, and while publishing (to Debian's mosquitto,
// started on loopback, and to a port where nothing listens).
TEST_F(MetricsProgramTest, ThePageIsAcceptedByPromtoolAndOnlyItAndTheLandingPageAreServed) {
    // Three states, because the publish metrics must be missing without --publish, and present
    // with connected at 0 or 1 when it is given.
    enum class Publishing { no, toNoBroker, toBroker };
    struct Case {
        const char* name;
        std::string board;
        Publishing publishing;
        std::vector<std::string> present, absent;
    };
    // The leading line feed ties a text to the start of a line, so that a HELP or TYPE comment
    // naming the metric does not match. "pegelblick_publish_" has none, so even such comments must
    // be absent. The timestamp is matched by its first digit only: Unix seconds begin with 1 until
    // 2033.
    const Case cases[] = {
        {"no board since the start",
         "0",
         Publishing::no,
         {"\npegelblick_up 0\n", "\npegelblick_readings_total{state=\"ok\"} 0\n"},
         {"\npegelblick_input_raw ", "\npegelblick_input_volts ", "\npegelblick_last_reading_timestamp_seconds ",
          "pegelblick_publish_"}},
        {"a board read",
         "1 512",
         Publishing::no,
         {"\npegelblick_up 1\n", "\npegelblick_input_raw 512\n", "\npegelblick_last_reading_timestamp_seconds 1"},
         {"pegelblick_publish_"}},
        {"publishing to a broker that is not there",
         "1 512",
         Publishing::toNoBroker,
         {"\npegelblick_publish_connected 0\n", "\npegelblick_publish_messages_dropped_total 0\n"},
         {}},
        {"publishing to a broker",
         "1 512",
         Publishing::toBroker,
         {"\npegelblick_publish_connected 1\n", "\npegelblick_publish_messages_dropped_total 0\n"},
         {}},
    };
    MqttBroker broker;
    ASSERT_TRUE(broker.ready()) << broker.log();
    for (const Case& c : cases) {
        // Set before the logger starts, so that in the first case it never gets a good reading and
        // the value metrics have no reason to appear.
        plug(c.board);
        std::vector<std::string> extra;
        if (c.publishing != Publishing::no) {
            const int brokerPort = c.publishing == Publishing::toBroker ? broker.port() : freeLoopbackPorts(1).at(0);
            extra.push_back("--publish=mqtt://127.0.0.1:" + std::to_string(brokerPort) + "/lab");
        }
        std::unique_ptr<ChildProgram> program = servingLogger(extra);
        ASSERT_TRUE(program->running()) << c.name;
        // A few ticks in, and connected if it can be.
        ASSERT_TRUE(pollUntil([&] { return linesOf(program->output()).size() >= 4; }, 10000)) << c.name;
        // Connecting happens beside the sampling, so rows on standard output do not prove it.
        // Without this wait the page could still show connected 0. With no broker there the
        // message would never come, so that case does not wait.
        if (c.publishing == Publishing::toBroker) {
            ASSERT_TRUE(pollUntil([&] { return program->errors().find("MQTT: connected") != std::string::npos; }))
                << program->errors();
        }

        const std::string pageFile = temporary.path() + "/page";
        // The headers go to standard output, which httpGet returns, and the body goes to a file,
        // where both the text checks and promtool read the same page.
        const std::optional<std::string> headers =
            httpGet(url("/metrics"), {"--dump-header", "-", "--output", pageFile});
        ASSERT_TRUE(headers) << c.name;
        EXPECT_NE(headers->find("\r\nContent-Type: text/plain; version=0.0.4; charset=utf-8\r\n"), std::string::npos)
            << c.name << *headers;
        std::ifstream file(pageFile);
        const std::string page((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        for (const std::string& text : c.present) EXPECT_NE(page.find(text), std::string::npos) << c.name << page;
        for (const std::string& text : c.absent) EXPECT_EQ(page.find(text), std::string::npos) << c.name << page;

        // The path is handed to the shell as $0 instead of being pasted into the command, so no
        // character in it can be taken for shell syntax. The shell is needed for the redirection,
        // as promtool reads the page from standard input.
        ChildProgram promtool(ChildLaunch{{"sh", "-c", "promtool check metrics < \"$0\"", pageFile}, {}, 0, {}});
        EXPECT_EQ(promtool.waitWithin(20s), 0) << c.name << promtool.output() << promtool.errors() << page;
        // Lint findings are printed as text, so both streams must be empty.
        EXPECT_EQ(promtool.output() + promtool.errors(), "") << c.name << ": lint findings";

        program->signal(SIGTERM);
        EXPECT_EQ(program->waitWithin(5s), 0) << c.name << program->errors();
    }

    // A fresh logger for the requests below, without publishing; the board still has the state of
    // the last case, "1 512".
    std::unique_ptr<ChildProgram> program = servingLogger();
    const std::optional<std::string> landing = httpGet(url("/"));
    ASSERT_TRUE(landing);
    EXPECT_NE(landing->find("<a href=\"metrics\">"), std::string::npos) << *landing;
    struct Request {
        std::string path;
        std::vector<std::string> options;
        std::string status;
    };
    // The status is what curl writes out: code, blank, content type. Paths must match exactly, so
    // /metrics/ is a 404, but a query string is ignored. --data turns the request into a POST,
    // hence the 405. The last entry is a GET with a body; without an answer curl reports 000 and
    // an empty type, which leaves the trailing blank.
    const Request requests[] = {{"/", {}, "200 text/html; charset=utf-8"},
                                {"/metrics", {"--head"}, "200 text/plain; version=0.0.4; charset=utf-8"},
                                {"/metrics/", {}, "404 text/plain; charset=utf-8"},
                                {"/index.html", {}, "404 text/plain; charset=utf-8"},
                                {"/metrics?x=1", {}, "200 text/plain; version=0.0.4; charset=utf-8"},
                                {"/metrics", {"--data", "x"}, "405 text/plain; charset=utf-8"},
                                // No scrape: closed without an answer.
                                {"/metrics", {"--request", "GET", "--data", "x"}, "000 "}};
    for (const Request& r : requests) {
        std::vector<std::string> command = {"curl",     "--silent",  "--max-time",  "5",
                                            "--output", "/dev/null", "--write-out", "%{http_code} %{content_type}"};
        command.insert(command.end(), r.options.begin(), r.options.end());
        command.push_back(url(r.path));
        ChildProgram curl(ChildLaunch{command, {}, 0, {}});
        // The exit status is left unchecked because curl reports an error for the request that
        // gets no answer; the written text decides.
        curl.waitWithin(10s);
        EXPECT_EQ(curl.output(), r.status) << r.path;
    }
    // Scrapes one after the other share a connection, as Prometheus keeps it.
    ChildProgram twice(
        ChildLaunch{{"curl", "--silent", "--max-time", "5", "--output", "/dev/null", "--output", "/dev/null",
                     "--write-out", "%{http_code} %{num_connects}\n", url("/metrics"), url("/metrics")},
                    {},
                    0,
                    {}});
    twice.waitWithin(10s);
    // num_connects counts the new connections a transfer needed: 1 for the first, 0 for the
    // second, which reused it.
    EXPECT_EQ(twice.output(), "200 1\n200 0\n");
}

TEST_F(MetricsProgramTest, AWrongValueOrAPortInUseEndsTheLoggerWithStatusTwoAndOneLineBeforeItSamples) {
    // This logger holds the port that the "in use" case asks for, so it has to stay alive until
    // the loop is done.
    std::unique_ptr<ChildProgram> first = servingLogger();
    ASSERT_TRUE(first->running());
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::string line;
    };
    const std::string inUse = "127.0.0.1:" + std::to_string(port);
    const Case cases[] = {
        {"port 0", {"--metrics=0"}, "pegelblick: --metrics: port 0 is out of range (1 to 65535)"},
        {"port 65536", {"--metrics", "65536"}, "pegelblick: --metrics: port 65536 is out of range (1 to 65535)"},
        {"not a number", {"--metrics=http"}, "pegelblick: --metrics: 'http' is not a port number"},
        {"a host name",
         {"--metrics=localhost:9101"},
         "pegelblick: --metrics: 'localhost' is not an IPv4 address (host names are not taken)"},
        {"given twice", {"--metrics=9101", "--metrics=9102"}, "pegelblick: --metrics: given more than once"},
        {"a port in use",
         {"--metrics=" + inUse},
         "pegelblick: --metrics: cannot listen on " + inUse + ": Address already in use"},
        {"an address not on this machine",
         {"--metrics=192.0.2.1:9101"},
         "pegelblick: --metrics: cannot listen on 192.0.2.1:9101: Cannot assign requested address"},
    };
    const std::string recording = temporary.path() + "/messung.csv";
    for (const Case& c : cases) {
        std::vector<std::string> arguments = c.arguments;
        // Asking for a recording gives a logger that went too far a file to leave behind, which is
        // checked below.
        arguments.push_back("--record=" + recording);
        ChildProgram program(logger(arguments));
        EXPECT_EQ(program.waitWithin(10s), 2) << c.name;
        EXPECT_EQ(program.errors(), c.line + "\n") << c.name;
        EXPECT_EQ(program.output(), "") << c.name;
        // The word struct is needed because the function stat hides the type of the same name. A
        // result other than 0 means the file is not there. Nothing removes it between cases, so
        // one that created it would fail the later ones too.
        struct stat file {};
        EXPECT_NE(stat(recording.c_str(), &file), 0) << c.name << ": the recording was begun";
    }
    // The first one goes on serving.
    EXPECT_TRUE(httpGet(url("/metrics"))) << first->errors();
}

}  // namespace
