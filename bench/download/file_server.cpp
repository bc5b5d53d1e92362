// A minimal HTTP/1.1 file server for the download benchmark: GET with an optional
// "Range: bytes=N-", answered with sendfile(2), so that the clients and not the server set the
// pace. Serves one folder on 127.0.0.1; prints its port, then serves until killed.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

// Handles one request per connection on a detached thread, taking root by value. It reads until
// the blank line that ends the headers, then sends the head, then the body, then closes.
void serve(int client, std::string root) {
    std::string request;
    char buffer[4096];
    while (request.find("\r\n\r\n") == std::string::npos) {
        const ssize_t n = ::read(client, buffer, sizeof buffer);
        // If the peer closes or reading fails before the headers are complete, the socket is
        // closed without a reply.
        if (n <= 0) return (void)::close(client);
        request.append(buffer, static_cast<std::size_t>(n));
    }
    const std::size_t path_start = request.find(' ') + 1;
    // The path is the text between the first two spaces, for example "/a.zip" from "GET /a.zip
    // HTTP/1.1", and it is appended to root.
    const std::string path = request.substr(path_start, request.find(' ', path_start) - path_start);
    unsigned long long from = 0;
    if (const std::size_t range = request.find("Range: bytes="); range != std::string::npos) {
        // 13 is the length of "Range: bytes="; only the start of an open-ended range is read, so
        // "bytes=100-" gives from = 100.
        from = std::strtoull(request.c_str() + range + 13, nullptr, 10);
    }
    const int file =
        path.find("..") == std::string::npos ? ::open((root + path).c_str(), O_RDONLY) : -1;
    struct stat st {};
    std::string head;
    if (file < 0 || ::fstat(file, &st) != 0) {
        head = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    } else if (from >= static_cast<unsigned long long>(st.st_size) && from > 0) {
        head = "HTTP/1.1 416 Range Not Satisfiable\r\nContent-Range: bytes */" +
               std::to_string(st.st_size) + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    } else {
        const auto size = static_cast<unsigned long long>(st.st_size);
        // For a 1000-byte file from 100, this sends "bytes 100-999/1000" with Content-Length 900.
        head = (from > 0 ? "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes " +
                               std::to_string(from) + "-" + std::to_string(size - 1) + "/" +
                               std::to_string(size) + "\r\n"
                         : std::string("HTTP/1.1 200 OK\r\n")) +
               "Content-Length: " + std::to_string(size - from) +
               "\r\nETag: \"bench\"\r\nConnection: close\r\n\r\n";
    }
    // The body is sent only when the whole head was written and the answer is not a 416.
    if (::write(client, head.data(), head.size()) == static_cast<ssize_t>(head.size()) &&
        file >= 0 && head.find(" 416 ") == std::string::npos) {
        off_t offset = static_cast<off_t>(from);
        while (offset < st.st_size) {
            // sendfile advances offset itself; the loop stops at the end of the file, or when a
            // call returns zero or an error.
            if (::sendfile(client, file, &offset, static_cast<std::size_t>(st.st_size - offset)) <=
                0) {
                break;
            }
        }
    }
    if (file >= 0) ::close(file);
    ::shutdown(client, SHUT_WR);
    ::close(client);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s ROOT\n", argv[0]);
        return 2;
    }
    // The address is zero-initialised, so the port is 0 and the kernel picks a free one;
    // getsockname then reads it back.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 16) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        std::perror("listen");
        return 1;
    }
    std::printf("%d\n", ntohs(address.sin_port));
    // The flush makes the port reach a reader on a pipe at once rather than at exit.
    std::fflush(stdout);
    for (;;) {
        // A failed accept is skipped and the loop keeps serving.
        const int client = ::accept(listener, nullptr, nullptr);
        if (client >= 0) std::thread(serve, client, std::string(argv[1])).detach();
    }
}
