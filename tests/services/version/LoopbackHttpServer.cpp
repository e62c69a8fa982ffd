#include "LoopbackHttpServer.h"

namespace vektest
{
LoopbackHttpServer::LoopbackHttpServer (Responder responderToUse)
    : juce::Thread ("loopback http server")
    , responder (std::move (responderToUse))
{
    // Port 0 lets the system choose. If the listener cannot bind, the thread never starts and no
    // request is served.
    if (listener.createListener (0, "127.0.0.1"))
    {
        port = listener.getBoundPort();
        startThread();
    }
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    // The thread is stopped, waiting up to 5 s, before the listener closes, so run is no longer
    // waiting on it when it goes.
    signalThreadShouldExit();
    stopThread (5000);
    listener.close();
}

int LoopbackHttpServer::requestCount() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return seen.size();
}

juce::StringArray LoopbackHttpServer::requests() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return seen;
}

bool LoopbackHttpServer::waitForRequests (int count, int timeoutMs) const
{
    // With timeoutMs 200 this polls every 5 ms and gives up once more than 200 ms have passed
    // without count requests.
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (requestCount() < count)
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;

        juce::Thread::sleep (5);
    }

    return true;
}

void LoopbackHttpServer::run()
{
    while (!threadShouldExit())
    {
        // The 20 ms wait lets the loop check threadShouldExit at least that often.
        if (listener.waitUntilReady (true, 20) != 1)
            continue;

        // The accepted socket is owned here and closed once serve returns, which ends each answer
        // as its Connection: close header promises.
        if (std::unique_ptr<juce::StreamingSocket> connection { listener.waitForNextConnection() })
            serve (*connection);
    }
}

void LoopbackHttpServer::serve (juce::StreamingSocket& connection)
{
    const auto head = readRequestHead (connection);

    // A head that timed out, was cut off or met a stop request is neither recorded nor answered.
    if (head.isEmpty())
        return;

    {
        const std::lock_guard<std::mutex> guard (lock);
        seen.add (head);
    }

    // The responder runs with the lock released, so it may call requestCount or requests without
    // deadlocking on the mutex, which is not recursive.
    const auto response = responder (head);

    // A client that closes during the delay gets nothing written.
    if (!waitWhileConnected (connection, response.delayMs))
        return;

    juce::String text;
    // The reason phrase is always Answer. extraHeaders goes in as given, so each of its headers
    // must end with its own CRLF; the final CRLF is the blank line that ends the head.
    text << "HTTP/1.1 " << response.status << " Answer\r\n"
         << "Content-Length: " << (int) response.body.size() << "\r\n"
         << "Connection: close\r\n"
         << response.extraHeaders << "\r\n";

    const auto headBytes = text.toStdString();
    connection.write (headBytes.data(), (int) headBytes.size());

    // The body goes out in chunks of at most 16384 bytes, each once the socket is writable. A
    // 40000-byte body taken whole each time goes as 16384, 16384 and 7232.
    for (size_t sent = 0; sent < response.body.size() && !threadShouldExit();)
    {
        if (connection.waitUntilReady (false, 100) != 1)
            continue;

        const auto chunk = (int) std::min<size_t> (16384, response.body.size() - sent);
        const auto written = connection.write (response.body.data() + sent, chunk);

        // A failed or zero write means the client is gone, and the rest is dropped.
        if (written <= 0)
            return;

        sent += (size_t) written;
    }
}

juce::String LoopbackHttpServer::readRequestHead (juce::StreamingSocket& connection)
{
    std::string received;
    const auto deadline = juce::Time::getMillisecondCounter() + 3000;

    // Reading stops at the blank line ending the head, or at 65536 bytes. Bytes read past the
    // blank line stay in the returned text.
    while (received.find ("\r\n\r\n") == std::string::npos && received.size() < 65536)
    {
        // The whole head must arrive within 3000 ms of the first wait.
        if (threadShouldExit() || juce::Time::getMillisecondCounter() > deadline)
            return {};

        if (connection.waitUntilReady (true, 20) != 1)
            continue;

        char buffer[4096];
        const auto bytes = connection.read (buffer, (int) sizeof (buffer), false);

        // A read of 0 means the client closed, and a negative one an error; either yields an empty
        // head.
        if (bytes <= 0)
            return {};

        received.append (buffer, (size_t) bytes);
    }

    return juce::String::fromUTF8 (received.c_str(), (int) received.size());
}

// Data the client sends while waiting is read and thrown away.
bool LoopbackHttpServer::waitWhileConnected (juce::StreamingSocket& connection, int ms)
{
    // A client that gives up closes the connection; that ends the wait early.
    for (int waited = 0; waited < ms; waited += 10)
    {
        if (threadShouldExit())
            return false;

        // The loop counts 10 ms rounds, not time, so ms 250 makes 25 rounds. A round ends early
        // when data arrives, so the whole wait can be shorter than ms.
        if (connection.waitUntilReady (true, 10) == 1)
        {
            char ignored[256];

            if (connection.read (ignored, (int) sizeof (ignored), false) <= 0)
                return false;
        }
    }

    return !threadShouldExit();
}
} // namespace vektest
