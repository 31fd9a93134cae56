// kastrel-lsp: the state of the server and the handling of one message. No input or output of
// its own: what the server sends is appended, framed, to the state's outbox.
#pragma once

#include <cstddef>
#include <map>
#include <string>

#include "language_service.h"
#include "long_strings.h"
#include "positions.h"

struct OpenDocument {
    std::string text;  // UTF-8, as the client sent it
    long long version = 0;
    TextPositions positions;
};

struct ServerState {
    bool initialized = false;         // the initialize request was answered
    bool shutDown = false;            // shutdown was asked
    bool exited = false;              // exit came: the server stops
    int exitStatus = 1;               // 0 when exit followed shutdown
    bool utf8 = false;                // positions count UTF-8 bytes, else UTF-16 units
    bool pullsConfiguration = false;  // the client answers workspace/configuration
    ServiceSettings settings;
    std::map<std::string, OpenDocument> documents;  // by URI
    long long nextRequest = 1;                      // ids of the server's own requests
    std::map<long long, std::string> asked;         // requests sent and not answered: their method
    std::string outbox;                             // framed messages to send, in order
    TakenStrings taken;                             // the long strings of the message being handled
};

// Handles one message body as read (given up as soon as it is parsed, so that a large one is
// not held twice); never throws but std::bad_alloc.
void handle_message(ServerState& state, std::string body);

// Tells the client a message could not be read (framing faults): a log message.
void report_unreadable(ServerState& state, const char* what);

extern const char* const SERVER_NAME;
