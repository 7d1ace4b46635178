// The Python module mirovel: reads gene files, runs a design with the options of `mirovel design`
// (given as keyword arguments, parsed by the command line's own parser so that values are checked
// and refused alike), and gives the kept probes, the summary and the audit as Python values or
// writes the report, probe files and audit as the command line does. check and tm do what
// `mirovel check` and `mirovel tm` do.
//
// A design runs on a worker thread with the GIL released; the calling thread waits, calls the
// progress callback with the GIL held, and stops the run (its StopFlag) when Python reports a
// pending signal (Ctrl-C) or the callback raises.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <CLI/CLI.hpp>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "check/ProbeSet.h"
#include "core/Platform.h"
#include "core/StopFlag.h"
#include "core/Version.h"
#include "design/ProbeOligo.h"
#include "doc/MirovelDoc.h"
#include "frontend/CheckCommand.h"
#include "frontend/DesignOptions.h"
#include "frontend/RunOutputs.h"
#include "input/GeneFile.h"
#include "report/AuditFile.h"
#include "report/ProbeBudget.h"
#include "report/ProbeFiles.h"
#include "report/TextFile.h"
#include "run/Journal.h"
#include "thermo/MeltingTemp.h"

namespace py = pybind11;

namespace mirovel {
namespace {

// The report's "Input file name" of a design whose genes were given as a list.
const char* const kListInputName = "(genes from Python)";

// Options of `mirovel design` that only name or shape the command line's output files or its
// console; the result object writes files itself.
const std::set<std::string> kOutputOnlyOptions = {"output", "probes", "probes_format", "audit", "quiet", "verbose"};

// Options with a flag of their own for the opposite: name=False gives that flag.
const std::vector<std::pair<std::string, std::string>> kNegativeFlags = {
    {"optimal", "--suboptimal"},
    {"suboptimal", "--optimal"},
    {"clustering_groups", "--no-clustering-groups"},
    {"no_clustering_groups", "--clustering-groups"},
    {"score_average", "--score-minimum"},
    {"score_minimum", "--score-average"},
};

// The platform of a run started from Python: messages kept for the caller (any thread), the
// progress counter kept for the waiting thread, traces dropped.
class CPythonPlatform final : public CPlatform {
public:
    void MessageBox(const std::string& strText) override {
        std::lock_guard<std::mutex> lock(mutex);
        vMessages.push_back(strText);
    }
    void RefreshViews(int iCurrentGene) override { iCounter.store(iCurrentGene, std::memory_order_relaxed); }
    void Trace(const std::string&) override {}
    std::vector<std::string> Messages() {
        std::lock_guard<std::mutex> lock(mutex);
        return vMessages;
    }
    std::string LastMessage() {
        std::lock_guard<std::mutex> lock(mutex);
        return vMessages.empty() ? std::string() : vMessages.back();
    }
    std::atomic<int> iCounter{-1};

private:
    std::mutex mutex;
    std::vector<std::string> vMessages;
};

// A keyword argument's value as command-line text: str() of numbers, the text of strings and paths.
std::string ArgumentText(const py::handle& value) {
    if (py::isinstance<py::str>(value)) return value.cast<std::string>();
    if (py::hasattr(value, "__fspath__")) return py::str(value.attr("__fspath__")()).cast<std::string>();
    return py::str(value).cast<std::string>();
}

// The command-line arguments of keyword options: name_with_underscores=value gives
// --name-with-underscores value; True a bare flag; False nothing or the opposite flag; None
// nothing; a list or tuple its items as the option's values.
std::vector<std::string> OptionArguments(const py::kwargs& options, const std::set<std::string>& refused,
                                         const char* szRefusal) {
    std::vector<std::string> args;
    for (const auto& item : options) {
        const std::string name = item.first.cast<std::string>();
        if (refused.count(name)) throw py::value_error(name + ": " + szRefusal);
        std::string option = "--" + name;
        std::replace(option.begin(), option.end(), '_', '-');
        const py::handle value = item.second;
        if (value.is_none()) continue;
        if (py::isinstance<py::bool_>(value)) {
            if (value.cast<bool>()) {
                args.push_back(option);
            } else {
                for (const auto& [positive, negative] : kNegativeFlags)
                    if (positive == name) args.push_back(negative);
            }
            continue;
        }
        if (py::isinstance<py::list>(value) || py::isinstance<py::tuple>(value)) {
            args.push_back(option);
            for (const py::handle part : value) args.push_back(ArgumentText(part));
            continue;
        }
        args.push_back(option + "=" + ArgumentText(value));
    }
    return args;
}

// Refuses a keyword that names no option of command: "name: not an option of `mirovel design`".
void CheckOptionNames(const CLI::App& command, const py::kwargs& options, const char* szCommand) {
    for (const auto& item : options) {
        const std::string name = item.first.cast<std::string>();
        std::string option = "--" + name;
        std::replace(option.begin(), option.end(), '_', '-');
        if (command.get_option_no_throw(option) == nullptr)
            throw py::value_error(name + ": not an option of `" + szCommand + "` (" + option + ")");
    }
}

// Parses args (without the program name) with app, raising ValueError with the parser's message.
void ParseArguments(CLI::App& app, std::vector<std::string> args) {
    std::reverse(args.begin(), args.end());  // CLI11 takes a vector last argument first
    try {
        app.parse(args);
    } catch (const CLI::ParseError& e) {
        throw py::value_error(e.what());
    }
}

// A path given as str or os.PathLike, or nothing when value is another kind of object.
bool PathOf(const py::handle& value, std::string& strPath) {
    if (py::isinstance<py::str>(value) || py::hasattr(value, "__fspath__")) {
        strPath = ArgumentText(value);
        return true;
    }
    return false;
}

// Genes given as (name, sequence) pairs: read through the gene file's own text rules.
std::vector<GeneRecord> GenesOfList(const py::handle& genes) {
    std::string text;
    for (const py::handle item : genes) {
        const auto pair = item.cast<std::pair<std::string, std::string>>();
        const std::string& name = pair.first;
        const std::string& sequence = pair.second;
        if (name.empty() || name.find_first_of(" \t\r\n") != std::string::npos)
            throw py::value_error("genes: the name \"" + name + "\" is empty or holds a blank or line break");
        if (sequence.find_first_of(">\r\n") != std::string::npos)
            throw py::value_error("genes: the sequence of " + name + " holds '>' or a line break");
        text += '>' + name + '\n' + sequence + '\n';
    }
    std::istringstream in(text);
    return ParseGeneStream(in);
}

// A table cell as a Python value: a number for the numeric columns when it reads as one, None when
// empty, else the text.
py::object Cell(const std::string& text, bool bNumeric) {
    if (text.empty()) return py::none();
    if (bNumeric) {
        long long whole = 0;
        const auto r = std::from_chars(text.data(), text.data() + text.size(), whole);
        if (r.ec == std::errc() && r.ptr == text.data() + text.size()) return py::int_(whole);
        char* end = nullptr;
        errno = 0;
        const double value = std::strtod(text.c_str(), &end);
        if (end == text.c_str() + text.size() && errno == 0) return py::float_(value);
    }
    return py::str(text);
}

// The rows of a tab-separated table with a header line as dicts, the columns not in textColumns
// as numbers.
py::list TableRows(const std::string& table, const std::set<std::string>& textColumns) {
    py::list rows;
    std::vector<std::string> header;
    std::size_t pos = 0;
    bool first = true;
    while (pos < table.size()) {
        std::size_t end = table.find('\n', pos);
        if (end == std::string::npos) end = table.size();
        std::vector<std::string> cells;
        std::size_t start = pos;
        while (true) {
            const std::size_t tab = table.find('\t', start);
            if (tab == std::string::npos || tab > end) {
                cells.push_back(table.substr(start, end - start));
                break;
            }
            cells.push_back(table.substr(start, tab - start));
            start = tab + 1;
        }
        pos = end + 1;
        if (first) {
            header = cells;
            first = false;
            continue;
        }
        py::dict row;
        for (std::size_t c = 0; c < header.size(); ++c)
            row[py::str(header[c])] = Cell(c < cells.size() ? cells[c] : std::string(), !textColumns.count(header[c]));
        rows.append(row);
    }
    return rows;
}

// A design run and what it made: the document (genes, parameters, result), the file options of the
// run (probe budget), its journal and the messages the engine gave.
// (Declared so that the document goes before the journal, platform and flag it points to.)
struct DesignRun {
    CPythonPlatform platform;
    StopFlag stop{false};
    std::unique_ptr<CCheckpointJournal> pJournal;
    std::unique_ptr<CMirovelDoc> pDoc = std::make_unique<CMirovelDoc>();
    DesignFileOptions files;
    std::vector<std::string> vNotes;  // what the command line writes to stderr before a run
};

// The probe table's columns for a run: those of the TSV probe file.
std::vector<std::string> ProbeColumns(bool bTranscripts, const OligoForm& form) {
    std::vector<std::string> columns = {"probe_id",  "kind",          "target",     "members",     "gene",
                                        "start",     "end",           "length",     "strand",      "tm",
                                        "gc_percent", "free_energy",  "max_similarity", "max_contiguous_match",
                                        "sequence"};
    if (bTranscripts) {
        columns.push_back("transcripts");
        columns.push_back("transcript_coverage");
    }
    if (form.HasAddedBases()) {
        columns.push_back("probe_start");
        columns.push_back("probe_end");
    }
    return columns;
}

std::vector<ProbeFileRow> RowsOf(const DesignRun& run) {
    const CMirovelDoc& doc = *run.pDoc;
    std::vector<ProbeFileRow> rows;
    const std::string bad = KeptProbeRows(doc.vGenes, doc, doc.result, rows, doc.Layout());
    if (!bad.empty()) throw std::runtime_error("The probes cannot be listed: " + bad + ".");
    return rows;
}

// The kept probes as dicts with the columns of the TSV probe file, numbers as numbers.
py::list Probes(const DesignRun& run) {
    const CMirovelDoc& doc = *run.pDoc;
    const std::vector<ProbeFileRow> rows = RowsOf(run);
    const OligoForm form = OligoFormOf(doc);
    const int L = doc.iProbeLength;
    const bool bTranscripts = std::any_of(rows.begin(), rows.end(), [](const ProbeFileRow& r) { return r.bTranscripts; });
    py::list out;
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const ProbeFileRow& row = rows[k];
        py::dict d;
        d["probe_id"] = ProbeFileId(k + 1, rows.size());
        d["kind"] = row.bGroup ? "group" : "unique";
        d["target"] = row.strTarget;
        d["members"] = row.strMembers;
        d["gene"] = row.strGene;
        d["start"] = row.iStart + 1;
        d["end"] = row.iStart + L;
        d["length"] = static_cast<std::size_t>(L) + form.AddedLength();
        d["strand"] = form.bAntisense ? "-" : "+";
        d["tm"] = row.dTm;
        d["gc_percent"] = row.dGcPercent;
        d["free_energy"] = row.dFreeEnergy;
        d["max_similarity"] = row.dMaxSimilarity;
        d["max_contiguous_match"] = row.iMaxContMatch;
        d["sequence"] = form.IsPlain() ? row.strSequence : OligoText(row.strSequence, form);
        if (bTranscripts) {
            d["transcripts"] = row.strTranscripts;
            d["transcript_coverage"] = row.strTranscriptCoverage;
        }
        if (form.HasAddedBases()) {
            d["probe_start"] = form.strPrefix.size() + 1;
            d["probe_end"] = form.strPrefix.size() + static_cast<std::size_t>(L);
        }
        out.append(d);
    }
    return out;
}

py::dict Summary(const DesignRun& run) {
    const DesignResult& r = run.pDoc->result;
    const DesignSummary& s = r.summary;
    py::dict d;
    d["genes"] = s.nGenes;
    d["avg_gene_length"] = s.iAvgGeneLength;
    d["genes_with_unique_probes"] = s.nGenesWithUnique;
    d["genes_with_group_probes"] = s.nGenesWithGroup;
    d["genes_without_probes"] = s.nGenesWithoutProbes;
    d["genes_with_probes"] = s.nGenesWithProbes;
    d["probes"] = s.nProbes;
    d["unique_probes"] = s.nUniqueProbes;
    d["group_probes"] = s.nGroupProbes;
    d["groups"] = s.nGroups;
    d["avg_group_size"] = s.iAvgGroupSize;
    d["max_group_size"] = s.iMaxGroupSize;
    d["min_group_size"] = s.iMinGroupSize;
    d["time_started"] = r.strTimeStarted;
    d["time_finished"] = r.strTimeFinished;
    return d;
}

std::string AuditText(const DesignRun& run) {
    const CMirovelDoc& doc = *run.pDoc;
    return AuditTable(doc.vGenes, doc, doc.result, doc.vBackground, doc.Layout());
}

// Raises OSError with text unless it is empty.
void RaiseIfFailed(const std::string& text) {
    if (!text.empty()) {
        PyErr_SetString(PyExc_OSError, text.c_str());
        throw py::error_already_set();
    }
}

// Runs the design of run on a worker thread, this thread waiting with the GIL released, calling
// progress(done, total) when the counter moves and stopping the run on a pending signal or an
// exception of the callback (which is then raised). Returns how the run ended.
DesignOutcome RunWaiting(DesignRun& run, const py::object& progress) {
    CMirovelDoc& doc = *run.pDoc;
    std::mutex mutex;
    std::condition_variable finished;
    bool bDone = false;
    DesignOutcome outcome = DesignOutcome::Stopped;
    std::exception_ptr failure;
    std::thread worker([&] {
        try {
            outcome = doc.RunWithoutReport();
        } catch (...) {
            failure = std::current_exception();
        }
        std::lock_guard<std::mutex> lock(mutex);
        bDone = true;
        finished.notify_all();
    });
    const auto stopAndJoin = [&] {
        run.stop.store(true, std::memory_order_relaxed);
        py::gil_scoped_release release;
        worker.join();
    };
    const int total = static_cast<int>(doc.vGenes.size());
    int iShown = -2;
    while (true) {
        bool bNowDone = false;
        {
            py::gil_scoped_release release;
            std::unique_lock<std::mutex> lock(mutex);
            finished.wait_for(lock, std::chrono::milliseconds(50), [&] { return bDone; });
            bNowDone = bDone;
        }
        if (PyErr_CheckSignals() != 0) {
            py::error_already_set error;
            stopAndJoin();
            throw error;
        }
        const int counter = run.platform.iCounter.load(std::memory_order_relaxed);
        if (!progress.is_none() && counter >= 0 && counter != iShown && !(bNowDone && outcome != DesignOutcome::Completed)) {
            iShown = counter;
            try {
                progress(std::min(counter, total), total);
            } catch (py::error_already_set&) {
                stopAndJoin();
                throw;
            }
        }
        if (bNowDone) break;
    }
    worker.join();
    if (failure) std::rethrow_exception(failure);
    return outcome;
}

std::unique_ptr<DesignRun> Design(const py::object& genes, const py::object& background, int threads,
                                  const py::object& progress, const py::kwargs& options) {
    auto run = std::make_unique<DesignRun>();
    CMirovelDoc& doc = *run->pDoc;
    doc.SetPlatform(&run->platform);
    doc.runOptions.pStop = &run->stop;

    std::string strGenePath;
    const bool bGenePath = PathOf(genes, strGenePath);
    for (const char* szName : {"genefile", "background", "threads"})
        if (options.contains(szName))
            throw py::value_error(std::string(szName) + ": give it as the argument of design(), not as an option");
    std::vector<std::string> args = {bGenePath ? strGenePath : std::string(kListInputName)};
    if (threads != 0) args.push_back("--threads=" + std::to_string(threads));
    for (std::string& arg : OptionArguments(options, kOutputOnlyOptions,
                                            "the result object writes files and keeps messages "
                                            "(write_report, write_probes, write_audit)"))
        args.push_back(std::move(arg));

    CLI::App app{"design"};
    DesignOptions o;
    AddDesignOptions(app, o);
    AddDesignFileOptions(app, run->files);
    CheckOptionNames(app, options, "mirovel design");
    ParseArguments(app, args);

    // The same steps as `mirovel design`, in its order.
    std::string error = ApplyOptions(o, doc);
    if (error.empty()) error = ApplyRunSettings(o, doc);
    if (error.empty()) error = CheckDesignFileOptions(run->files);
    if (!error.empty()) throw py::value_error(error);
    const std::string note = DesignNotes(doc);
    if (!note.empty()) run->vNotes.push_back(note.substr(0, note.size() - 1));

    if (bGenePath) {
        if (!doc.OnOpenDocument(strGenePath)) RaiseIfFailed(run->platform.LastMessage());
    } else {
        doc.vGenes = GenesOfList(genes);
        doc.strInputPath = kListInputName;
    }
    if (!background.is_none()) {
        std::string strPath;
        if (PathOf(background, strPath)) {
            run->files.vBackground = {strPath};
        } else {
            for (const py::handle item : background) {
                if (!PathOf(item, strPath)) throw py::value_error("background: give a path or a list of paths");
                run->files.vBackground.push_back(strPath);
            }
        }
        if (!doc.OpenBackground(run->files.vBackground)) RaiseIfFailed(run->platform.LastMessage());
    }
    error = ApplyGeneMapOptions(run->files, doc);
    if (!error.empty()) throw py::value_error(error);
    if (!doc.vGenes.empty()) {
        error = CheckSequenceRange(o, doc);
        if (!error.empty()) throw py::value_error(error);
    }
    int iJournalStatus = kExitRunFailed;
    error = OpenCheckpoint(run->files, doc, run->pJournal, iJournalStatus);
    if (!error.empty()) {
        if (iJournalStatus == kExitUsage) throw py::value_error(error);
        RaiseIfFailed(error);
    }
    if (run->pJournal) {
        const std::string resume = ResumeNote(*run->pJournal);
        if (!resume.empty()) run->vNotes.push_back(resume.substr(0, resume.size() - 1));
    }

    DesignOutcome outcome = DesignOutcome::Completed;
    try {
        outcome = RunWaiting(*run, progress);
    } catch (const JournalError& e) {
        RaiseIfFailed(e.what());
    }
    if (outcome == DesignOutcome::Stopped) {
        // A stop not from Python's side of the run (its flag is only set here): as Ctrl-C.
        PyErr_SetNone(PyExc_KeyboardInterrupt);
        throw py::error_already_set();
    }
    if (outcome == DesignOutcome::NoGenes || outcome == DesignOutcome::BadGeneMap)
        throw py::value_error(run->platform.LastMessage());
    if (outcome != DesignOutcome::Completed) {
        if (outcome == DesignOutcome::OutOfMemory) throw std::bad_alloc();
        RaiseIfFailed(run->platform.LastMessage());
    }
    return run;
}

std::vector<std::pair<std::string, std::string>> ReadGenes(const py::object& path) {
    std::string strPath;
    if (!PathOf(path, strPath)) throw py::type_error("read_genes: give the path of a gene file");
    std::vector<GeneRecord> vGenes;
    GeneFileRead read;
    {
        py::gil_scoped_release release;
        read = LoadGeneFile(strPath, vGenes);
    }
    if (read.fault != GeneFileFault::None)
        RaiseIfFailed(std::string(EstablishedMessage(read.fault)) + ": " + read.strError);
    std::vector<std::pair<std::string, std::string>> out;
    out.reserve(vGenes.size());
    for (const GeneRecord& gene : vGenes)
        out.emplace_back(gene.strName, BasesToText(gene.vSequence, 0, gene.vSequence.size()));
    return out;
}

// A probe set given as a list: dicts (as DesignResult.probes gives them: probe_id, sequence, and
// members or target; strand, probe_start and probe_end when present) or (id, sequence, target)
// tuples, read through the probe file's own FASTA rules.
ProbeSet ProbesOfList(const py::handle& probes, bool bTargetFromId) {
    std::string text;
    for (const py::handle item : probes) {
        std::string id, sequence, target, members, extra;
        if (py::isinstance<py::dict>(item)) {
            const py::dict d = py::reinterpret_borrow<py::dict>(item);
            const auto text_of = [&d](const char* key) {
                return d.contains(key) && !d[key].is_none() ? ArgumentText(d[key]) : std::string();
            };
            id = text_of("probe_id");
            sequence = text_of("sequence");
            target = text_of("target");
            members = text_of("members");
            if (text_of("strand") == "-") extra += " strand=-";
            if (!text_of("probe_start").empty()) extra += " probe_start=" + text_of("probe_start");
            if (!text_of("probe_end").empty()) extra += " probe_end=" + text_of("probe_end");
        } else {
            const auto t = item.cast<std::tuple<std::string, std::string, std::string>>();
            id = std::get<0>(t);
            sequence = std::get<1>(t);
            target = std::get<2>(t);
        }
        for (const std::string* field : {&id, &target, &members})
            if (field->find_first_of(" \t\r\n") != std::string::npos)
                throw py::value_error("probes: \"" + *field + "\" holds a blank or line break");
        if (id.empty()) throw py::value_error("probes: a probe has no id");
        if (sequence.find_first_of(">\r\n") != std::string::npos)
            throw py::value_error("probes: the sequence of " + id + " holds '>' or a line break");
        text += '>' + id + (target.empty() ? "" : " target=" + target) + (members.empty() ? "" : " members=" + members) +
                extra + '\n' + sequence + '\n';
    }
    ProbeSet set;
    ProbeReadOptions readOptions;
    readOptions.bTargetFromId = bTargetFromId;
    std::istringstream in(text);
    const std::string error = ParseProbeSet(in, "probes", readOptions, set);
    if (!error.empty()) throw py::value_error(error);
    return set;
}

py::list Check(const py::object& probes, const py::object& genes, const py::kwargs& options) {
    std::string strGenePath, strProbePath;
    if (!PathOf(genes, strGenePath)) throw py::type_error("check: give the path of the gene file");
    const bool bProbePath = PathOf(probes, strProbePath);
    CLI::App app{"mirovel"};
    CheckOptions o;
    AddCheckCommand(app, o);
    CheckOptionNames(*o.pCommand, options, "mirovel check");
    std::vector<std::string> args = {"check", bProbePath ? strProbePath : std::string("(list)"), strGenePath};
    for (std::string& arg : OptionArguments(options, {"output", "quiet", "verbose"},
                                            "check returns the table; nothing is written"))
        args.push_back(std::move(arg));
    ParseArguments(app, args);
    o.design.bQuiet = true;
    std::unique_ptr<ProbeSet> pSet;
    if (!bProbePath) pSet = std::make_unique<ProbeSet>(ProbesOfList(probes, o.bTargetFromId));
    CSilentPlatform platform;
    CheckOutcome outcome;
    {
        py::gil_scoped_release release;
        outcome = ComputeCheck(o, platform, pSet.get());
    }
    if (outcome.iStatus == kExitUsage) throw py::value_error(outcome.strError);
    RaiseIfFailed(outcome.strError);
    return TableRows(outcome.strTable, {"probe_id", "target", "verdict", "found", "positions", "closest_gene", "failed",
                                        "genes", "sequence"});
}

double Tm(const std::string& sequence, const py::kwargs& conditions) {
    CLI::App app{"tm"};
    std::map<std::string, std::string> mapConditions;
    AddConditionOptions(app, mapConditions);
    CheckOptionNames(app, conditions, "mirovel tm");
    ParseArguments(app, OptionArguments(conditions, {}, ""));
    DesignParams params;
    const std::string error = ApplyConditionOptions(mapConditions, params);
    if (!error.empty()) throw py::value_error(error);
    if (sequence.empty()) throw py::value_error("tm: an empty sequence has no melting temperature.");
    return SequenceTm(sequence, ConditionsOf(params));
}

}  // namespace
}  // namespace mirovel

PYBIND11_MODULE(mirovel, m) {
    using namespace mirovel;
    m.doc() = "Mirovel: oligonucleotide probe design for DNA microarrays";
    m.attr("__version__") = MirovelVersion();

    py::class_<DesignRun>(m, "DesignResult", "The result of mirovel.design: its probes, summary and audit, and "
                                             "the files of `mirovel design` written from it")
        .def_property_readonly("summary", &Summary, "the run summary of the report, as a dict")
        .def_property_readonly("probes", &Probes,
                               "the kept probes in report order, one dict each with the columns of the TSV probe "
                               "file (numbers as numbers: tm, gc_percent, free_energy, max_similarity as floats)")
        .def_property_readonly(
            "audit",
            [](const DesignRun& run) {
                return TableRows(AuditText(run), {"gene", "status", "group", "closest_gene", "limiting_stage"});
            },
            "the audit table: one dict per gene with its columns")
        .def_property_readonly("messages", [](DesignRun& run) {
            std::vector<std::string> all = run.vNotes;
            for (std::string& text : run.platform.Messages()) all.push_back(std::move(text));
            return all;
        }, "the notes and messages of the run, as `mirovel design` shows them")
        .def(
            "to_pandas",
            [](const DesignRun& run) {
                py::module_ pandas;
                try {
                    pandas = py::module_::import("pandas");
                } catch (py::error_already_set& e) {
                    if (!e.matches(PyExc_ImportError)) throw;
                    PyErr_SetString(PyExc_ImportError,
                                    "to_pandas needs pandas, which cannot be imported (Debian: python3-pandas)");
                    throw py::error_already_set();
                }
                const std::vector<ProbeFileRow> rows = RowsOf(run);
                const bool bTranscripts =
                    std::any_of(rows.begin(), rows.end(), [](const ProbeFileRow& r) { return r.bTranscripts; });
                return pandas.attr("DataFrame")(Probes(run),
                                                py::arg("columns") = ProbeColumns(bTranscripts, OligoFormOf(*run.pDoc)));
            },
            "the probes as a pandas DataFrame, one row per probe")
        .def(
            "write_report",
            [](DesignRun& run, const py::object& path) {
                std::string strPath;
                if (!PathOf(path, strPath)) throw py::type_error("write_report: give a path");
                std::string error;
                {
                    py::gil_scoped_release release;
                    error = run.pDoc->WriteReport(strPath);
                }
                RaiseIfFailed(error);
            },
            py::arg("path"), "writes the report as `mirovel design` does, complete or not at all")
        .def(
            "write_probes",
            [](DesignRun& run, const py::object& path, const std::string& format) {
                std::string strPath;
                if (!PathOf(path, strPath)) throw py::type_error("write_probes: give a path");
                const std::optional<ProbeFileFormat> eFormat = ProbeFileFormatFromName(format);
                if (!eFormat || format.find_first_of("./") != std::string::npos)
                    throw py::value_error("format: give tsv, fasta, bed or agilent (not \"" + format + "\").");
                ProbeBudget budget;
                ProbeBudgetOf(run.files, budget);
                const CMirovelDoc& doc = *run.pDoc;
                std::vector<std::string> written;
                std::string error;
                {
                    py::gil_scoped_release release;
                    error = WriteProbeFile(strPath, *eFormat, doc.vGenes, doc, doc.result, budget, &written,
                                           kAgilentProbesPerFile, doc.Layout());
                }
                RaiseIfFailed(error);
                return written;
            },
            py::arg("path"), py::arg("format") = "tsv",
            "writes the probe file of `mirovel design --probes` (tsv, fasta, bed or agilent; the run's probe budget "
            "applies); returns the paths written")
        .def(
            "write_audit",
            [](const DesignRun& run, const py::object& path) {
                std::string strPath;
                if (!PathOf(path, strPath)) throw py::type_error("write_audit: give a path");
                const std::string text = AuditText(run);
                std::string error;
                {
                    py::gil_scoped_release release;
                    error = WriteWholeFile(strPath, text);
                }
                if (!error.empty()) error = "The audit could not be written: " + error;
                RaiseIfFailed(error);
            },
            py::arg("path"), "writes the audit table of `mirovel design --audit`");

    m.def("read_genes", &ReadGenes, py::arg("path"),
          "the genes of a gene file (plain or compressed) as (name, sequence) pairs");
    m.def("design", &Design, py::arg("genes"), py::arg("background") = py::none(), py::arg("threads") = 0,
          py::arg("progress") = py::none(),
          "designs probes for genes (a gene file's path, or (name, sequence) pairs) with the options of "
          "`mirovel design` as keywords in snake_case (probe_length=50, optimal=True, ...); a refused option "
          "raises ValueError with the command line's message; progress(done, total) is called as genes are "
          "done; Ctrl-C stops the run (KeyboardInterrupt)");
    m.def("check", &Check, py::arg("probes"), py::arg("genes"),
          "re-scores probes (a probe file's path, or a list of probe dicts or (id, sequence, target) tuples) "
          "against the gene file genes as `mirovel check` does, with its options as keywords; returns its table "
          "as dicts");
    m.def("tm", &Tm, py::arg("sequence"),
          "the melting temperature of a sequence, as `mirovel tm` gives it, under the conditions given as "
          "keywords (sodium, magnesium, formamide, probe_concentration, target_concentration)");
}
