#pragma once

#include <JuceHeader.h>

#include <functional>
#include <mutex>
#include <string>

namespace vektest
{
// A tiny HTTP server on 127.0.0.1 (ephemeral port) for the update-check tests. It answers each
// request with whatever the responder returns, records the requests it saw, and never blocks
// longer than a bounded time: every wait checks for the server being stopped.
class LoopbackHttpServer : private juce::Thread
{
public:
    struct Response
    {
        int status = 200;
        juce::String extraHeaders; // each line ended by CR LF
        std::string body;
        int delayMs = 0; // before answering
    };

    using Responder = std::function<Response (const juce::String& requestHead)>;

    explicit LoopbackHttpServer (Responder responderToUse);
    ~LoopbackHttpServer() override;

    bool isListening() const { return port > 0; }
    juce::String baseAddress() const { return "http://127.0.0.1:" + juce::String (port); }

    int requestCount() const;
    juce::StringArray requests() const;

    // Waits until at least the given number of requests arrived; false on time-out.
    bool waitForRequests (int count, int timeoutMs) const;

    static Response json (const std::string& body) { return { 200, "Content-Type: application/json\r\n", body, 0 }; }

private:
    void run() override;
    void serve (juce::StreamingSocket& connection);
    juce::String readRequestHead (juce::StreamingSocket& connection);
    bool waitWhileConnected (juce::StreamingSocket& connection, int ms);

    Responder responder;
    juce::StreamingSocket listener;
    int port = 0;

    mutable std::mutex lock;
    juce::StringArray seen;
};
} // namespace vektest
