// The engine's one channel to its front end: modal messages with fixed texts, the view refresh
// after the progress counter changes, and diagnostic traces. The command line, the desktop
// application and the tests each implement it; no engine code prints directly.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mirovel {

class CPlatform {
public:
    virtual ~CPlatform() = default;
    // Shows a message with an OK button; returns once the user has dismissed it.
    virtual void MessageBox(const std::string& strText) = 0;
    // The progress counter changed; repaint whatever shows it.
    virtual void RefreshViews(int iCurrentGene) = 0;
    // Diagnostic text (no effect on results).
    virtual void Trace(const std::string& strText) = 0;
    // A Design run is about to start on genes of these lengths (the targets in gene order, 0 for a
    // gene outside the gene range): for a display of the time left. Called by the document before
    // the run, never from a worker.
    virtual void RunStarting(const std::vector<std::uint64_t>& vGeneLengths) { (void)vGeneLengths; }
    // bOn: the genes the pass shows next are taken from a checkpoint journal, not designed by this
    // run; !bOn: they were, and the time left follows the genes designed from here on. Called by
    // the run on its own thread around the journal's genes of a pass, never from a worker.
    virtual void ReplayingJournal(bool bOn) { (void)bOn; }
};

// A platform that ignores everything (a run nobody watches).
class CSilentPlatform final : public CPlatform {
public:
    void MessageBox(const std::string&) override {}
    void RefreshViews(int) override {}
    void Trace(const std::string&) override {}
};

// Passes everything on to another platform and counts the messages and traces.
class CCountingPlatform final : public CPlatform {
public:
    explicit CCountingPlatform(CPlatform& inner) : inner(inner) {}
    void MessageBox(const std::string& strText) override {
        ++nMessages;
        inner.MessageBox(strText);
    }
    void RefreshViews(int iCurrentGene) override { inner.RefreshViews(iCurrentGene); }
    void Trace(const std::string& strText) override {
        ++nTraces;
        inner.Trace(strText);
    }
    void RunStarting(const std::vector<std::uint64_t>& vGeneLengths) override { inner.RunStarting(vGeneLengths); }
    void ReplayingJournal(bool bOn) override { inner.ReplayingJournal(bOn); }
    int nMessages = 0;
    int nTraces = 0;

private:
    CPlatform& inner;
};

// printf-style formatting into a 1,024-byte buffer (longer output is cut), sent to Trace.
void Trace(CPlatform& platform, const char* szFormat, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;

}  // namespace mirovel
