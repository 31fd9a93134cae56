// kastrel-lsp: the language server for macro sources, over standard input and output.
#include <cstdio>
#include <new>
#include <string>
#include <utility>

#include "message_reader.h"
#include "server.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <cerrno>
#include <unistd.h>
#endif
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

// Some bytes of standard input as they come; 0 at its end or on a fault.
std::size_t read_some(char* buffer, std::size_t size)
{
#ifdef _WIN32
    const int got = _read(0, buffer, static_cast<unsigned>(size));
    return got > 0 ? static_cast<std::size_t>(got) : 0;
#else
    for (;;) {
        const ssize_t got = read(0, buffer, size);
        if (got >= 0)
            return static_cast<std::size_t>(got);
        if (errno != EINTR)
            return 0;
    }
#endif
}

// What the server has to say, written and flushed; a client that went away ends nothing here.
void send_outbox(ServerState& state)
{
    if (state.outbox.empty())
        return;
    std::fwrite(state.outbox.data(), 1, state.outbox.size(), stdout);
    std::fflush(stdout);
    state.outbox.clear();
}

int serve()
{
#ifdef _WIN32
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    ServerState state;
    MessageReader reader;
    std::string body;
    static char buffer[65536];
    while (!state.exited) {
        const std::size_t got = read_some(buffer, sizeof buffer);
        if (got == 0)
            break;  // standard input ended: the client is gone
        feed_bytes(reader, buffer, got);
        for (;;) {
            const ReadOutcome outcome = next_message(reader, body);
            if (outcome == READ_MORE)
                break;
            if (outcome == READ_BAD_HEADER)
                report_unreadable(state,
                                  "kastrel-lsp: a message without a Content-Length was dropped");
            else if (outcome == READ_TOO_LONG)
                report_unreadable(state, "kastrel-lsp: a message over 256 MiB was skipped");
            else
                handle_message(state, std::move(body));
            send_outbox(state);
            if (state.exited)
                break;
        }
        body = std::string();
    }
    send_outbox(state);
    return state.exited ? state.exitStatus : 1;
}

// glibc raises its threshold for mapping a block on its own each time such a block is freed, so
// after the first large message the copies a parse makes of a large document come from the heap
// and stay resident once freed. A fixed threshold keeps every block of 1 MiB or more mapped on
// its own and given back when freed: the server's memory follows what it holds.
void keep_large_blocks_mapped()
{
#ifdef __GLIBC__
    mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
#endif
}

int start()
{
    keep_large_blocks_mapped();
    try {
        return serve();
    } catch (const std::bad_alloc&) {
        std::fputs("kastrel-lsp: not enough memory\n", stderr);
        return 1;
    }
}

}  // namespace

// The server takes no arguments; on Windows the programs start at wmain.
#ifdef _WIN32
int wmain()
{
    return start();
}
#else
int main()
{
    return start();
}
#endif
