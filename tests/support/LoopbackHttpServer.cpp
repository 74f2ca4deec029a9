#include "support/LoopbackHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace support
{
namespace
{
constexpr int PollMilliseconds = 20;

// A TCP socket bound to 127.0.0.1 on a port the system picks; its port in port.
int BindLoopback(int& port)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) throw std::runtime_error("LoopbackHttpServer: no socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof(address);
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    {
        close(fd);
        throw std::runtime_error("LoopbackHttpServer: cannot bind to 127.0.0.1");
    }
    port = ntohs(address.sin_port);
    return fd;
}

// Waits for fd to become readable; false when the server stops first.
bool WaitReadable(int fd, const std::atomic<bool>& stopping)
{
    while (!stopping)
    {
        pollfd entry{fd, POLLIN, 0};
        if (poll(&entry, 1, PollMilliseconds) > 0) return true;
    }
    return false;
}
} // namespace

LoopbackHttpServer::LoopbackHttpServer(std::optional<std::string> cannedResponse)
    : response(std::move(cannedResponse))
{
    listener = BindLoopback(port);
    if (listen(listener, 8) != 0)
    {
        close(listener);
        throw std::runtime_error("LoopbackHttpServer: cannot listen");
    }
    thread = std::thread([this] { Serve(); });
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    stopping = true;
    thread.join();
    close(listener);
}

std::string LoopbackHttpServer::Url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(port) + path;
}

std::string LoopbackHttpServer::Response(int status, const std::string& reason, const std::string& body,
                                         const std::string& contentType)
{
    return "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\nContent-Type: " + contentType +
           "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

int LoopbackHttpServer::ClosedPort()
{
    int port = 0;
    close(BindLoopback(port));
    return port;
}

void LoopbackHttpServer::Serve()
{
    while (WaitReadable(listener, stopping))
    {
        const int connection = accept(listener, nullptr, nullptr);
        if (connection < 0) continue;
        Answer(connection);
        close(connection);
    }
}

void LoopbackHttpServer::Answer(int connection)
{
    // The request ends with an empty line (the clients under test send no body).
    std::string request;
    char buffer[1024];
    while (request.find("\r\n\r\n") == std::string::npos && WaitReadable(connection, stopping))
    {
        const ssize_t got = recv(connection, buffer, sizeof(buffer), 0);
        if (got <= 0) return;
        request.append(buffer, static_cast<size_t>(got));
    }
    if (stopping) return;
    ++requests;
    if (!response)
    {
        // Silent: hold the connection until the client hangs up or the server goes.
        while (WaitReadable(connection, stopping))
            if (recv(connection, buffer, sizeof(buffer), 0) <= 0) return;
        return;
    }
    size_t sent = 0;
    while (sent < response->size() && !stopping)
    {
        // MSG_NOSIGNAL: a client that hung up ends the reply instead of the test program.
        const ssize_t n = send(connection, response->data() + sent, response->size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return;
        sent += static_cast<size_t>(n);
    }
}

} // namespace support
