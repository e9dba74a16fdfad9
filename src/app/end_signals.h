#pragma once
// A stop asked from outside the program: SIGTERM (the system's shutdown, a
// logout, `kill`), SIGHUP (the session gone) and SIGINT (Ctrl+C in a terminal).
#include <functional>
#include <memory>

class QSocketNotifier;

namespace gasecu {

// While alive, such a signal ends the run at the event loop's next turn,
// never in the middle of a handler or a write: fine runs, and then the signal
// ends the process as it would have, so whoever sent it sees it so ended.
// Nothing else of the program runs after the signal: a question open then
// never takes an answer.
class FineSuSegnale {
public:
    explicit FineSuSegnale(std::function<void()> fine);
    ~FineSuSegnale();
    FineSuSegnale(const FineSuSegnale&) = delete;
    FineSuSegnale& operator=(const FineSuSegnale&) = delete;

private:
    std::function<void()> fine_;
    std::unique_ptr<QSocketNotifier> notifica_;
};

} // namespace gasecu
