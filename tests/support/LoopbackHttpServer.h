// An HTTP server on 127.0.0.1 for tests of HTTP clients, on a thread of its
// own: every request gets the same canned response (status line, headers and
// body as given), or no response at all while the server lives. Plain POSIX
// sockets; a client hanging up mid-response is not an error.
#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <thread>

namespace support
{

class LoopbackHttpServer
{
public:
    // response: the bytes sent to each request; nullopt: the request is read
    // and the connection held open without a reply until the server goes.
    explicit LoopbackHttpServer(std::optional<std::string> response);
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    int Port() const { return port; }
    // "http://127.0.0.1:<port><path>".
    std::string Url(const std::string& path) const;
    int RequestCount() const { return requests; }

    // A complete response with the status, a Content-Length and the body.
    static std::string Response(int status, const std::string& reason, const std::string& body,
                                const std::string& contentType = "text/plain");
    // A port of 127.0.0.1 on which nothing listens (bound once, then closed).
    static int ClosedPort();

private:
    void Serve();
    void Answer(int connection);

    const std::optional<std::string> response;
    int listener = -1;
    int port = 0;
    std::atomic<bool> stopping{false};
    std::atomic<int> requests{0};
    std::thread thread;
};

} // namespace support
