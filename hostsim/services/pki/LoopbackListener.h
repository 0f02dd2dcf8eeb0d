#pragma once

// Serving a bound loopback HTTP(S) server on a thread of its own. The server's stop() only ends
// a server that is already listening: stopped before its thread got there, it would listen on
// for ever and the join would hang (a program that starts a server and ends at once did). So the
// thread is handed back only once the server listens.

#include <chrono>
#include <thread>

namespace hostsim {

template <class Server>
std::thread listenInBackground(Server& server)
{
    std::thread thread([&server] { server.listen_after_bind(); });
    for (int i = 0; i < 10000 && !server.is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return thread;
}

} // namespace hostsim
