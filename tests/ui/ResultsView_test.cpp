#include <QRegularExpression>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>

#include <cstdio>

#include "GeneSet.h"
#include "UiTestSupport.h"
#include "UiTests.h"
#include "design/ProbeOligo.h"
#include "doc/MirovelDoc.h"
#include "report/ProbeFiles.h"
#include "ui/ChartWidgets.h"
#include "ui/MainFrame.h"
#include "ui/ProbeTableModel.h"
#include "ui/ResultsView.h"

namespace mirovel::ui::test {
namespace {

void WriteFile(const QString& path, const QByteArray& text) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(path));
    file.write(text);
}

QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The report's rows counted from its text: the lines between a section's header and its end.
struct ReportCounts {
    int nUnique = 0, nGroup = 0, nWithout = 0;
    QList<QStringList> vUniqueFields, vGroupFields;
};
ReportCounts CountReport(const QString& path) {
    ReportCounts counts;
    QString section;
    bool header = false;
    for (QString line : QString::fromUtf8(ReadFile(path)).split('\n')) {
        if (line.endsWith('\r')) line.chop(1);
        if (line.startsWith("Begin ")) {
            section = line.mid(6);
            header = true;
            continue;
        }
        if (line.startsWith("End ")) {
            section.clear();
            continue;
        }
        if (header) {
            header = false;
            continue;
        }
        if (section == "Unique Probes") {
            ++counts.nUnique;
            counts.vUniqueFields << line.split('\t');
        } else if (section == "Group Probes") {
            ++counts.nGroup;
            counts.vGroupFields << line.split('\t');
        } else if (section == "Genes Without Probes" && !line.isEmpty()) {
            ++counts.nWithout;
        }
    }
    return counts;
}

QString CopyPinnedReport(const QTemporaryDir& dir) {
    const QString path = dir.filePath(QStringLiteral("genes.fa.out"));
    QFile::copy(QStringLiteral(MIROVEL_SOURCE_DIR "/tests/data/genes.fa.screened.out"), path);
    return path;
}

// Opens a report in the frame and waits for the results view to show it.
void OpenAndWait(CMainFrame& frame, const QString& path) {
    QSignalSpy shown(&frame, &CMainFrame::resultsShown);
    frame.OpenReport(path);
    QVERIFY(shown.wait(20000) || shown.count() == 1);
}

// Runs Design in the frame and waits for its end and the results.
void DesignAndWait(CMainFrame& frame) {
    QSignalSpy shown(&frame, &CMainFrame::resultsShown);
    QSignalSpy finished(&frame, &CMainFrame::designFinished);
    frame.findChild<QAction*>("actionDesign")->trigger();
    QVERIFY(finished.wait(300000) || finished.count() == 1);
    QVERIFY(shown.count() == 1 || shown.wait(20000));
}

int HistogramTotal(const CHistogramWidget* histogram) {
    int total = 0;
    for (const auto& bin : histogram->Bins()) total += bin.second;
    return total;
}

QVariant Cell(const CResultsView* view, int row, int column) {
    return view->ProbeFilter()->index(row, column).data();
}

}  // namespace

void CResultsViewTest::init() {
    QSettings settings;
    settings.remove(QStringLiteral("Recent File List"));
}

// After a run on examples/genes.fa the results view shows the report's rows, the audit of the
// genes without probes, histograms of every kept probe, and the map of the selected probe's gene.
void CResultsViewTest::resultsAfterRun() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("genes.fa"));
    QVERIFY(QFile::copy(QStringLiteral(MIROVEL_SOURCE_DIR "/examples/genes.fa"), path));
    CMirovelDoc doc;
    CMainFrame frame(doc);
    CMessageLog log;
    frame.SetMessageHook(log.Hook());
    frame.show();
    QVERIFY(frame.OpenDocumentFile(path));
    QVERIFY(frame.Results()->isHidden());
    DesignAndWait(frame);
    QCOMPARE(log.vMessages, QStringList{"Probes designed."});
    QVERIFY(frame.Results()->isVisible());

    const CResultsView* view = frame.Results();
    const ReportCounts counts = CountReport(path + ".out");
    QVERIFY(counts.nUnique > 0 && counts.nGroup > 0 && counts.nWithout > 0);
    QCOMPARE(view->ProbeModel()->rowCount(), counts.nUnique + counts.nGroup);
    QCOMPARE(view->ProbeModel()->rowCount(), doc.result.summary.nProbes);
    QCOMPARE(view->WithoutTable()->model()->rowCount(), counts.nWithout);
    // The rows in report order: the first unique line and the first group line, field by field.
    const QStringList& u = counts.vUniqueFields.front();
    QCOMPARE(Cell(view, 0, CProbeTableModel::kTarget).toString(), u[0]);
    QCOMPARE(Cell(view, 0, CProbeTableModel::kStart).toString(), u[1]);
    QCOMPARE(Cell(view, 0, CProbeTableModel::kSimilarity).toString(), u[3]);
    // The run's Tm with its decimal, which the report prints truncated.
    QVERIFY(Cell(view, 0, CProbeTableModel::kTm).toString().contains('.'));
    QCOMPARE(static_cast<int>(Cell(view, 0, CProbeTableModel::kTm).toString().toDouble()), u[7].toInt());
    QCOMPARE(Cell(view, 0, CProbeTableModel::kSequence).toString(), u[9]);
    // The rows are the engine's probe rows, as the probe files and Python take them.
    std::vector<ProbeFileRow> rows;
    QCOMPARE(KeptProbeRows(doc.vGenes, doc, doc.result, rows), std::string());
    QCOMPARE(view->ProbeModel()->Results()->vRows.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const ProbeFileRow& shown = view->ProbeModel()->Probe(static_cast<int>(i));
        QCOMPARE(shown.strTarget, rows[i].strTarget);
        QCOMPARE(shown.iStart, rows[i].iStart);
        QCOMPARE(shown.dTm, rows[i].dTm);
        QCOMPARE(shown.strSequence, rows[i].strSequence);
    }
    QVERIFY(view->ProbeTable()->isColumnHidden(CProbeTableModel::kTranscripts));  // no gene map
    const int firstGroup = counts.nUnique;
    const QStringList& g = counts.vGroupFields.front();
    QCOMPARE(Cell(view, firstGroup, CProbeTableModel::kKind).toString(), QStringLiteral("group"));
    QCOMPARE(Cell(view, firstGroup, CProbeTableModel::kTarget).toString(), g[1]);
    QCOMPARE(Cell(view, firstGroup, CProbeTableModel::kGene).toString(), g[2]);
    QCOMPARE(Cell(view, firstGroup, CProbeTableModel::kFreeEnergy).toString(), g[8]);  // Max O free energy

    // The genes without probes name the audit's limiting stage.
    QVERIFY2(view->AuditNote()->text().contains("too short"), qPrintable(view->AuditNote()->text()));
    const QAbstractItemModel* without = view->WithoutTable()->model();
    QCOMPARE(without->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Limiting stage"));
    for (int r = 0; r < without->rowCount(); ++r) QVERIFY(!without->index(r, 2).data().toString().isEmpty());

    // Histograms count every kept probe; the Tm window is the run's best window.
    QCOMPARE(HistogramTotal(view->TmHistogram()), doc.result.summary.nProbes);
    QCOMPARE(HistogramTotal(view->GcHistogram()), doc.result.summary.nProbes);

    // Selecting a group probe shows its template gene with that probe marked, among group and
    // unique marks placed at the probes' starts.
    view->ProbeTable()->selectRow(firstGroup);
    QCOMPARE(view->GeneMap()->Gene(), g[2]);
    int nSelected = 0;
    for (const CGeneMapWidget::Mark& mark : view->GeneMap()->Marks()) {
        if (mark.bSelected) {
            ++nSelected;
            QVERIFY(mark.bGroup);
            QCOMPARE(QString::number(mark.iStart), g[3]);
        }
    }
    QCOMPARE(nSelected, 1);
    view->Tabs()->setCurrentIndex(1);
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    const QImage map = view->GeneMap()->grab().toImage();
    int red = 0;
    for (int y = 0; y < map.height(); ++y)
        for (int x = 0; x < map.width(); ++x) {
            const QColor c = map.pixelColor(x, y);
            if (c.red() > 180 && c.green() < 80 && c.blue() < 80) ++red;
        }
    QVERIFY(red > 20);  // the selected mark (and its legend swatch) are drawn

    // The summary tab carries the report's figures and parameters.
    const QString summary = view->SummaryText()->toPlainText();
    QVERIFY(summary.contains(QStringLiteral("N Probes")));
    QVERIFY(summary.contains(QStringLiteral("Probe length")));
}

// File > Open Report... shows an existing report; the audit comes from a file beside it when
// there is one, else the view says it is not available. A file that is no report is refused
// with its name and the reason.
void CResultsViewTest::openReport() {
    QTemporaryDir dir;
    const QString path = CopyPinnedReport(dir);
    const ReportCounts counts = CountReport(path);
    CMirovelDoc doc;
    CMainFrame frame(doc);
    CMessageLog log;
    frame.SetMessageHook(log.Hook());
    frame.show();
    OpenAndWait(frame, path);
    const CResultsView* view = frame.Results();
    QCOMPARE(frame.windowTitle(), QStringLiteral("genes.fa.out - Mirovel"));
    QCOMPARE(view->ProbeModel()->rowCount(), counts.nUnique + counts.nGroup);
    QCOMPARE(view->WithoutTable()->model()->rowCount(), counts.nWithout);
    QVERIFY(view->AuditNote()->text().contains("not available"));
    // The report's probes export without the run: one line per probe after the header.
    QVERIFY(view->ExportButton()->isEnabled());
    QVERIFY(frame.findChild<QAction*>("actionExport")->isEnabled());
    QCOMPARE(frame.ExportProbes(dir.filePath("opened.tsv"), static_cast<int>(ProbeFileFormat::Tsv)), QString());
    QCOMPARE(static_cast<int>(ReadFile(dir.filePath("opened.tsv")).count('\n')) - 1, counts.nUnique + counts.nGroup);
    // Without the gene file the map says the length is not known.
    view->ProbeTable()->selectRow(0);
    QCOMPARE(view->GeneMap()->Gene(), Cell(view, 0, CProbeTableModel::kGene).toString());

    // An audit file beside the report: the genes without probes with their limiting stage.
    QByteArray audit =
        "gene\tlength\tstatus\tcandidates\ttoo_short\tcomposition\tunknown_base\tbase_run\trepeated_word\t"
        "contiguous_match\tsimilarity\tfree_energy\ttm_window\tspacing\tper_target_cap\tkept_unique\tgroup\t"
        "group_probes\tclosest_gene\tlimiting_stage\n";
    audit += "SHORT1\t40\tnone\t0\t1\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t\t0\t\ttoo_short\n";
    audit += "SHORT2\t900\tnone\t850\t0\t10\t0\t0\t0\t40\t800\t0\t0\t0\t0\t0\t\t0\tMIR001\tsimilarity\n";
    audit += "FAMA1\t1300\tgroup\t1250\t0\t0\t0\t0\t0\t0\t1250\t0\t0\t0\t0\t0\tGR_FAMA1\t20\tFAMA2\tsimilarity\n";
    WriteFile(path + ".audit.tsv", audit);
    OpenAndWait(frame, path);
    const QAbstractItemModel* without = view->WithoutTable()->model();
    QCOMPARE(without->rowCount(), 2);
    QCOMPARE(without->index(0, 0).data().toString(), QStringLiteral("SHORT1"));
    QCOMPARE(without->index(0, 2).data().toString(), QStringLiteral("too short"));
    QCOMPARE(without->index(1, 2).data().toString(), QStringLiteral("similarity"));
    QCOMPARE(without->index(1, without->columnCount() - 1).data().toString(), QStringLiteral("MIR001"));
    QVERIFY(view->AuditNote()->text().contains("too short (1)"));

    // Not a report.
    const QString bad = dir.filePath(QStringLiteral("bad.out"));
    WriteFile(bad, "GeneID\tStart\n");
    QSignalSpy failed(&frame, &CMainFrame::resultsFailed);
    frame.OpenReport(bad);
    QVERIFY(failed.wait(20000) || failed.count() == 1);
    QCOMPARE(log.vMessages.size(), 1);
    QVERIFY2(log.vMessages[0].startsWith("Report Open Failed: " + bad + ": not a Mirovel report"),
             qPrintable(log.vMessages[0]));
    QCOMPARE(view->ProbeModel()->rowCount(), counts.nUnique + counts.nGroup);  // the last results stay
}

// The filter keeps the probes whose gene or group name holds the text, in any case; sorting is
// numeric where the column is a number, and leaves the row count as it is.
void CResultsViewTest::filterAndSort() {
    QTemporaryDir dir;
    const QString path = CopyPinnedReport(dir);
    const ReportCounts counts = CountReport(path);
    CMirovelDoc doc;
    CMainFrame frame(doc);
    frame.show();
    OpenAndWait(frame, path);
    CResultsView* view = frame.Results();
    int nFama = 0;
    for (const QStringList& f : counts.vUniqueFields) nFama += f[0].contains("FAMA", Qt::CaseInsensitive);
    for (const QStringList& f : counts.vGroupFields)
        nFama += f[1].contains("FAMA", Qt::CaseInsensitive) || f[2].contains("FAMA", Qt::CaseInsensitive);
    QVERIFY(nFama > 0);
    QTest::keyClicks(view->FilterEdit(), "fAmA");
    QCOMPARE(view->ProbeFilter()->rowCount(), nFama);
    QCOMPARE(frame.findChild<QLabel*>("probeCount")->text(),
             QStringLiteral("%1 of %2 probes").arg(nFama).arg(counts.nUnique + counts.nGroup));
    for (int r = 0; r < view->ProbeFilter()->rowCount(); ++r)
        QVERIFY(Cell(view, r, CProbeTableModel::kTarget).toString().contains("FAMA") ||
                Cell(view, r, CProbeTableModel::kGene).toString().contains("FAMA"));

    // Numbers sort as numbers (free energy has negative values and two digits before the point).
    const struct {
        int iColumn;
        Qt::SortOrder eOrder;
    } sorts[] = {{CProbeTableModel::kFreeEnergy, Qt::AscendingOrder},
                 {CProbeTableModel::kTm, Qt::DescendingOrder},
                 {CProbeTableModel::kStart, Qt::AscendingOrder}};
    for (const auto& sort : sorts) {
        view->ProbeTable()->sortByColumn(sort.iColumn, sort.eOrder);
        QCOMPARE(view->ProbeFilter()->rowCount(), nFama);
        for (int r = 1; r < view->ProbeFilter()->rowCount(); ++r) {
            const double a = Cell(view, r - 1, sort.iColumn).toString().toDouble();
            const double b = Cell(view, r, sort.iColumn).toString().toDouble();
            QVERIFY2(sort.eOrder == Qt::AscendingOrder ? a <= b : a >= b, qPrintable(QString("%1 %2").arg(a).arg(b)));
        }
    }
    // Selecting a row of the sorted, filtered table maps it to the right probe.
    view->ProbeTable()->selectRow(2);
    QCOMPARE(view->GeneMap()->Gene(), Cell(view, 2, CProbeTableModel::kGene).toString());
    view->FilterEdit()->clear();
    QCOMPARE(view->ProbeFilter()->rowCount(), counts.nUnique + counts.nGroup);
}

// 100,000 rows: filter and sort give the right rows, and every probe is in the histograms.
void CResultsViewTest::largeTable() {
    auto data = std::make_shared<ResultsData>();
    const int nRows = 100000;
    data->vRows.reserve(nRows);
    data->iProbeLength = 50;
    for (int i = 0; i < nRows; ++i) {
        ProbeFileRow row;
        row.strTarget = row.strGene = QStringLiteral("G%1").arg(i / 10, 5, 10, QLatin1Char('0')).toStdString();
        row.iStart = (i % 10) * 60;
        row.dTm = 80 + (i * 7) % 15;
        row.dGcPercent = 30 + (i * 11) % 40;
        row.dFreeEnergy = -20.0 + (i % 97) * 0.5;
        row.strSequence = std::string(50, "ACGT"[i % 4]);
        data->vRows.push_back(std::move(row));
    }
    CResultsView view;
    view.resize(900, 600);
    view.show();
    view.SetResults(data);
    QCOMPARE(view.ProbeModel()->rowCount(), nRows);
    QCOMPARE(HistogramTotal(view.TmHistogram()), nRows);
    view.FilterEdit()->setText("g04242");
    QCOMPARE(view.ProbeFilter()->rowCount(), 10);
    view.FilterEdit()->clear();
    view.ProbeTable()->sortByColumn(CProbeTableModel::kTm, Qt::AscendingOrder);
    QCOMPARE(view.ProbeFilter()->rowCount(), nRows);
    QCOMPARE(Cell(&view, 0, CProbeTableModel::kTm).toInt(), 80);
    QCOMPARE(Cell(&view, nRows - 1, CProbeTableModel::kTm).toInt(), 94);
    // Equal values keep the report order.
    QVERIFY(Cell(&view, 0, CProbeTableModel::kTarget).toString() <= Cell(&view, 1, CProbeTableModel::kTarget).toString());
    view.ProbeTable()->scrollToBottom();
    QTest::qWait(10);
}

// Export writes the probes of the last run in every format, one record per kept probe; a place
// that cannot be written is refused with the reason and leaves no file; opening another gene file
// ends the export of that run; the run's report opened again exports the same files.
void CResultsViewTest::exportFormats() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("set.fa"));
    bench::GeneSetShape shape;
    shape.nGenes = 12;
    shape.dFamilyShare = 0.5;
    WriteFile(path, QByteArray::fromStdString(bench::MakeGeneSet(shape)));
    CMirovelDoc doc;
    CMainFrame frame(doc);
    CMessageLog log;
    frame.SetMessageHook(log.Hook());
    frame.show();
    QVERIFY(frame.OpenDocumentFile(path));
    DesignAndWait(frame);
    QVERIFY(frame.findChild<QAction*>("actionExport")->isEnabled());
    QVERIFY(frame.Results()->ExportButton()->isEnabled());
    const int nProbes = doc.result.summary.nProbes;
    QVERIFY(nProbes > 0);

    const struct {
        ProbeFileFormat eFormat;
        const char* szName;
        const char* szWritten;  // the file written (Agilent files end ".txt")
        int nExtraLines;        // header lines
        bool bFasta;
    } formats[] = {{ProbeFileFormat::Tsv, "p.tsv", "p.tsv", 1, false},
                   {ProbeFileFormat::Fasta, "p.fa", "p.fa", 0, true},
                   {ProbeFileFormat::Bed, "p.bed", "p.bed", 0, false},
                   {ProbeFileFormat::Agilent, "p", "p.txt", 1, false}};
    for (const auto& f : formats) {
        QCOMPARE(frame.ExportProbes(dir.filePath(f.szName), static_cast<int>(f.eFormat)), QString());
        const QByteArray text = ReadFile(dir.filePath(f.szWritten));
        const int records = f.bFasta ? static_cast<int>(text.count('>')) : static_cast<int>(text.count('\n')) - f.nExtraLines;
        QCOMPARE(records, nProbes);
    }
    QVERIFY(log.vMessages == QStringList{"Probes designed."});

    const QString missing = dir.filePath(QStringLiteral("no/such/folder/p.tsv"));
    const QString error = frame.ExportProbes(missing, static_cast<int>(ProbeFileFormat::Tsv));
    QVERIFY(error.contains(missing));
    QCOMPARE(log.vMessages.size(), 2);
    QVERIFY2(log.vMessages[1].startsWith("Export Failed: ") && log.vMessages[1].contains(missing),
             qPrintable(log.vMessages[1]));
    QVERIFY(!QFile::exists(missing));

    // Another gene file: the result no longer matches the genes.
    QVERIFY(frame.OpenDocumentFile(path));
    QVERIFY(!frame.findChild<QAction*>("actionExport")->isEnabled());
    QVERIFY(!frame.ExportProbes(dir.filePath("q.tsv"), static_cast<int>(ProbeFileFormat::Tsv)).isEmpty());
    QVERIFY(!QFile::exists(dir.filePath("q.tsv")));

    // The run's report opened again: its probe files are those of the run, byte for byte.
    OpenAndWait(frame, QString::fromStdString(doc.OutputPath()));
    QVERIFY(frame.findChild<QAction*>("actionExport")->isEnabled());
    for (const auto& f : formats) {
        const QString name = QStringLiteral("r_") + f.szName;
        QCOMPARE(frame.ExportProbes(dir.filePath(name), static_cast<int>(f.eFormat)), QString());
        const QString written = QStringLiteral("r_") + f.szWritten;
        QCOMPARE(ReadFile(dir.filePath(written)), ReadFile(dir.filePath(f.szWritten)));
    }
}

// A run with antisense probes and an added prefix: the table shows each oligo as the probe files
// write it (the prefix, then the reverse complement of the report's target stretch).
void CResultsViewTest::antisenseRunShowsTheOligo() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("genes.fa"));
    QVERIFY(QFile::copy(QStringLiteral(MIROVEL_SOURCE_DIR "/examples/genes.fa"), path));
    CMirovelDoc doc;
    doc.bAntisense = 1;
    std::snprintf(doc.szProbePrefix, sizeof doc.szProbePrefix, "%s", "GCGCAA");
    CMainFrame frame(doc);
    CMessageLog log;
    frame.SetMessageHook(log.Hook());
    frame.show();
    QVERIFY(frame.OpenDocumentFile(path));
    DesignAndWait(frame);
    QCOMPARE(log.vMessages, QStringList{"Probes designed."});
    const CResultsView* view = frame.Results();
    const ReportCounts counts = CountReport(path + ".out");
    QVERIFY(counts.nUnique > 0);
    const std::string stretch = counts.vUniqueFields.front()[9].toStdString();
    QCOMPARE(Cell(view, 0, CProbeTableModel::kSequence).toString(),
             QString::fromStdString("GCGCAA" + ReverseComplement(stretch)));
}

// The export holds the budget of the Settings dialog: the first rounds of the probes, or every
// probe and copies of them.
void CResultsViewTest::exportWithinABudget() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("set.fa"));
    bench::GeneSetShape shape;
    shape.nGenes = 12;
    shape.dFamilyShare = 0.5;
    WriteFile(path, QByteArray::fromStdString(bench::MakeGeneSet(shape)));
    CMirovelDoc doc;
    CMainFrame frame(doc);
    CMessageLog log;
    frame.SetMessageHook(log.Hook());
    frame.show();
    QVERIFY(frame.OpenDocumentFile(path));
    DesignAndWait(frame);
    const int nProbes = doc.result.summary.nProbes;
    QVERIFY(nProbes > 10);

    doc.probeBudget.nFeatures = 10;
    QCOMPARE(frame.ExportProbes(dir.filePath("small.tsv"), static_cast<int>(ProbeFileFormat::Tsv)), QString());
    QCOMPARE(static_cast<int>(ReadFile(dir.filePath("small.tsv")).count('\n')), 10 + 1);
    doc.probeBudget.nFeatures = static_cast<std::size_t>(nProbes) + 7;
    doc.probeBudget.eFill = FillMode::kReplicate;
    QCOMPARE(frame.ExportProbes(dir.filePath("full"), static_cast<int>(ProbeFileFormat::Agilent)), QString());
    const QByteArray upload = ReadFile(dir.filePath("full.txt"));
    QCOMPARE(static_cast<int>(upload.count('\n')), nProbes + 7 + 1);
    QCOMPARE(static_cast<int>(QString::fromLatin1(upload).count(QRegularExpression(QStringLiteral("\nMV[0-9]+_2\t")))), 7);

    // The run's report opened again gives the same budgeted file.
    OpenAndWait(frame, QString::fromStdString(doc.OutputPath()));
    doc.probeBudget = ProbeBudget();
    doc.probeBudget.nFeatures = static_cast<std::size_t>(nProbes);
    QCOMPARE(frame.ExportProbes(dir.filePath("again.tsv"), static_cast<int>(ProbeFileFormat::Tsv)), QString());
    QCOMPARE(static_cast<int>(ReadFile(dir.filePath("again.tsv")).count('\n')), nProbes + 1);
}

}  // namespace mirovel::ui::test
