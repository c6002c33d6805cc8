#pragma once

#include <csignal>
#include <sys/resource.h>

// A disk that fills up: while this lives, writes beyond `bytes` fail with an error
// instead of ending the test with SIGXFSZ.
class TFileSizeLimit {
public:
    explicit TFileSizeLimit(rlim_t bytes)
    {
        Valid = getrlimit(RLIMIT_FSIZE, &Saved) == 0;
        OldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = Saved;
        small.rlim_cur = bytes;
        Valid = Valid && setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    ~TFileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &Saved);
        std::signal(SIGXFSZ, OldHandler);
    }
    TFileSizeLimit(const TFileSizeLimit&) = delete;
    TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

    bool Active() const { return Valid; }

private:
    rlimit Saved{};
    void (*OldHandler)(int) = SIG_DFL;
    bool Valid = false;
};
