/*
 * Builds the four-tab results widget and refills all of its tabs from one ResultsPtr.
 * CProbeTableModel holds the current results, and Results() reads them back from it, so SetResults
 * must hand them to the model before the Fill methods run. The probe table views the model through
 * CProbeFilterModel. Choosing a row maps the proxy row to a source row and redraws the gene map
 * with that gene's probes. The genes-without-probes tab uses a QStandardItemModel behind a sort
 * proxy keyed on Qt::UserRole. It is filled from the report's gene list or, when an audit is
 * present, from the audit rows with one column per removal stage.
 */
#include "ui/ResultsView.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <map>

#include "ui/ChartWidgets.h"
#include "ui/ProbeTableModel.h"

namespace mirovel::ui {
namespace {

// Report labels and values go into the summary HTML, so they are escaped to keep a '<' or '&' in
// them from being read as markup.
QString Html(const std::string& text) { return QString::fromStdString(text).toHtmlEscaped(); }

// Rows of equal height, no word wrap, widths set once: the table never measures its rows.
void SetUpLargeTable(QTableView* table) {
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setWordWrap(false);
    table->setAlternatingRowColors(true);
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The row height follows the font, plus 6 px, so rows keep pace with the user's font size.
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 6);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    table->horizontalHeader()->setHighlightSections(false);
}

}  // namespace

CResultsView::CResultsView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("resultsView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("resultsTabs"));
    layout->addWidget(tabs);

    // Summary and parameters.
    summaryText = new QTextBrowser(tabs);
    summaryText->setObjectName(QStringLiteral("summaryText"));
    // With link following off, clicking a link in the generated summary does not replace it with
    // another page.
    summaryText->setOpenLinks(false);
    tabs->addTab(summaryText, QStringLiteral("Summary"));

    // Probe table over the gene map.
    auto* probesPage = new QWidget(tabs);
    auto* probesLayout = new QVBoxLayout(probesPage);
    auto* bar = new QHBoxLayout;
    bar->addWidget(new QLabel(QStringLiteral("Filter by gene:"), probesPage));
    filterEdit = new QLineEdit(probesPage);
    filterEdit->setObjectName(QStringLiteral("probeFilter"));
    filterEdit->setPlaceholderText(QStringLiteral("gene or group name"));
    filterEdit->setClearButtonEnabled(true);
    bar->addWidget(filterEdit, 1);
    rowCountLabel = new QLabel(probesPage);
    rowCountLabel->setObjectName(QStringLiteral("probeCount"));
    bar->addWidget(rowCountLabel);
    exportButton = new QPushButton(QStringLiteral("Export..."), probesPage);
    exportButton->setObjectName(QStringLiteral("buttonExport"));
    bar->addWidget(exportButton);
    probesLayout->addLayout(bar);
    auto* splitter = new QSplitter(Qt::Vertical, probesPage);
    probeModel = new CProbeTableModel(this);
    // The table always shows proxy rows. Any row index used with vRows or probeModel must first be
    // mapped back with mapToSource.
    probeFilter = new CProbeFilterModel(probeModel, this);
    probeTable = new QTableView(splitter);
    probeTable->setObjectName(QStringLiteral("probeTable"));
    SetUpLargeTable(probeTable);
    probeTable->setModel(probeFilter);
    // Setting the indicator to -1 before enabling sorting means enabling it sorts by no column.
    // Rows stay in source order until the user clicks a header.
    probeTable->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);  // report order first
    probeTable->setSortingEnabled(true);
    const int charW = probeTable->fontMetrics().horizontalAdvance(QLatin1Char('0'));
    // The widths are counted in digit widths and run one per model column, so this array must stay
    // kColumns long. For example, 12 digits at 7 px each plus 16 gives a column of 100 px.
    const int widths[CProbeTableModel::kColumns] = {12, 10, 7, 7, 5, 6, 10, 9, 10, 11, 54};
    for (int c = 0; c < CProbeTableModel::kColumns; ++c) probeTable->setColumnWidth(c, widths[c] * charW + 16);
    geneMap = new CGeneMapWidget(splitter);
    splitter->addWidget(probeTable);
    splitter->addWidget(geneMap);
    // Extra height is split 3:2, so the table grows faster than the gene map.
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    probesLayout->addWidget(splitter, 1);
    tabs->addTab(probesPage, QStringLiteral("Probes"));
    connect(filterEdit, &QLineEdit::textChanged, this, [this](const QString& text) {
        probeFilter->SetNameFilter(text);
        // The label compares shown rows with all rows, for example "12 of 340 probes" while a
        // filter is typed.
        rowCountLabel->setText(QStringLiteral("%1 of %2 probes").arg(probeFilter->rowCount()).arg(probeModel->rowCount()));
    });
    // The selection model exists only after setModel above, so this connection must come after it.
    // currentRowChanged follows keyboard moves as well as clicks.
    connect(probeTable->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &CResultsView::OnCurrentRowChanged);
    // The view only signals export. The writing is left to whoever connects to exportRequested.
    connect(exportButton, &QPushButton::clicked, this, &CResultsView::exportRequested);

    // Histograms.
    auto* histPage = new QWidget(tabs);
    auto* histLayout = new QHBoxLayout(histPage);
    tmHistogram = new CHistogramWidget(histPage);
    tmHistogram->setObjectName(QStringLiteral("tmHistogram"));
    gcHistogram = new CHistogramWidget(histPage);
    gcHistogram->setObjectName(QStringLiteral("gcHistogram"));
    histLayout->addWidget(tmHistogram);
    histLayout->addWidget(gcHistogram);
    tabs->addTab(histPage, QStringLiteral("Tm and GC"));

    // Genes without probes.
    auto* withoutPage = new QWidget(tabs);
    auto* withoutLayout = new QVBoxLayout(withoutPage);
    auditNote = new QLabel(withoutPage);
    auditNote->setObjectName(QStringLiteral("auditNote"));
    auditNote->setWordWrap(true);
    auditNote->setTextInteractionFlags(Qt::TextSelectableByMouse);
    withoutLayout->addWidget(auditNote);
    withoutModel = new QStandardItemModel(this);
    withoutSort = new QSortFilterProxyModel(this);
    withoutSort->setSourceModel(withoutModel);
    // FillWithout stores numbers as numbers under Qt::UserRole, so Length and the count columns
    // sort numerically rather than as text.
    withoutSort->setSortRole(Qt::UserRole);
    withoutTable = new QTableView(withoutPage);
    withoutTable->setObjectName(QStringLiteral("withoutTable"));
    SetUpLargeTable(withoutTable);
    withoutTable->setModel(withoutSort);
    withoutTable->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    withoutTable->setSortingEnabled(true);
    withoutLayout->addWidget(withoutTable, 1);
    tabs->addTab(withoutPage, QStringLiteral("Genes without probes"));
}

// The probe model holds the view's ResultsPtr, so every Fill method reads the results from there.
const ResultsPtr& CResultsView::Results() const { return probeModel->Results(); }

void CResultsView::SetResults(ResultsPtr results) {
    // Resetting the sort before the data changes brings the new results up in report order, not
    // under a sort chosen for the old ones.
    probeTable->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    probeFilter->sort(-1);
    probeModel->SetResults(std::move(results));
    // The transcripts column is hidden when the model reports no transcripts, so a report opened
    // without a gene map shows no empty column.
    probeTable->setColumnHidden(CProbeTableModel::kTranscripts, !probeModel->HasTranscripts());
    filterEdit->clear();
    // Clearing the filter also fires its textChanged handler, so the count label is set again here
    // in its unfiltered form.
    rowCountLabel->setText(QStringLiteral("%1 probes").arg(probeModel->rowCount()));
    // A null result empties every tab and disables Export, since the Fill methods each handle null
    // on their own.
    exportButton->setEnabled(Results() != nullptr);
    exportButton->setToolTip(QStringLiteral("Write the probes as TSV, FASTA, BED or an Agilent upload table"));
    geneMap->Clear();
    FillSummary();
    FillHistograms();
    FillWithout();
    // Selecting row 0 also makes it current, which fires currentRowChanged, so the gene map shows
    // the first probe's gene at once.
    if (probeModel->rowCount() > 0) probeTable->selectRow(0);
}

void CResultsView::ShowGene(const std::string& strGene, int iSelectedRow) {
    const ResultsPtr& results = Results();
    if (!results) return;
    std::vector<CGeneMapWidget::Mark> vMarks;
    const std::vector<ProbeFileRow>& rows = results->vRows;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].strGene != strGene) continue;
        // Positions are drawn 1-based, so a probe stored at iStart 0 is drawn from 1. Every mark
        // has the common probe length. The index i is a source row, so iSelectedRow must be a
        // source row and not a proxy row.
        vMarks.push_back({rows[i].iStart + 1, results->iProbeLength, rows[i].bGroup, static_cast<int>(i) == iSelectedRow});
    }
    geneMap->SetGene(QString::fromStdString(strGene), results->GeneLength(strGene), std::move(vMarks));
}

void CResultsView::OnCurrentRowChanged() {
    const QModelIndex current = probeTable->selectionModel()->currentIndex();
    if (!current.isValid()) return;
    // Once the table is sorted or filtered, the proxy row no longer matches vRows, so it is mapped
    // back to the source row.
    const int row = probeFilter->mapToSource(current).row();
    ShowGene(probeModel->Probe(row).strGene, row);
}

void CResultsView::FillSummary() {
    const ResultsPtr& results = Results();
    if (!results) {
        summaryText->clear();
        return;
    }
    const ReportContents& report = results->report;
    QString html = QStringLiteral("<h3>%1</h3>").arg(QFileInfo(results->strReportPath).fileName().toHtmlEscaped());
    html += QStringLiteral("<p>%1<br>%2 unique and %3 group probes in the table.</p>")
                .arg(results->strReportPath.toHtmlEscaped())
                .arg(report.UniqueCount())
                .arg(report.GroupProbeCount());
    html += QStringLiteral("<table cellspacing=0 cellpadding=2><tr><td valign=top><b>Summary</b><table>");
    for (const auto& [label, value] : report.vSummary)
        html += QStringLiteral("<tr><td>%1</td><td align=right>&nbsp;&nbsp;%2</td></tr>").arg(Html(label), Html(value));
    html += QStringLiteral("</table></td><td width=30></td><td valign=top><b>Parameters</b><table>");
    // The pair is copied so that tabs can be replaced in the copy and not in the stored report.
    // For example, "from\t20\tto\t80" shows as "from 20 to 80".
    for (auto [label, value] : report.vParameters) {
        for (char& c : value)
            if (c == '\t') c = ' ';
        html += QStringLiteral("<tr><td>%1</td><td>&nbsp;&nbsp;%2</td></tr>").arg(Html(label), Html(value));
    }
    html += QStringLiteral("</table></td></tr></table>");
    summaryText->setHtml(html);
}

void CResultsView::FillHistograms() {
    const ResultsPtr& results = Results();
    std::vector<int> tm, gc;
    if (results) {
        // Whole degrees and percent, as the report prints them.
        for (const ProbeFileRow& row : results->vRows) {
            // The cast drops the decimals, so a Tm of 61.8 counts as 61 and a GC of 49.9 % as 49.
            tm.push_back(static_cast<int>(row.dTm));
            gc.push_back(static_cast<int>(row.dGcPercent));
        }
    }
    tmHistogram->SetData(QStringLiteral("Melting temperature of the kept probes"), QStringLiteral("°C"), tm, 1);
    gcHistogram->SetData(QStringLiteral("GC content of the kept probes"), QStringLiteral("%"), gc, 2);
    // A Tm window is drawn only when one was described and there is at least one probe. A run that
    // kept nothing therefore shows a bare histogram.
    if (results && !results->strTmWindow.isEmpty() && !tm.empty())
        tmHistogram->SetWindow(results->dTmLow, results->dTmHigh, QStringLiteral("kept Tm, ") + results->strTmWindow);
    else
        tmHistogram->ClearWindow();
    if (results && results->bGcBounds)
        gcHistogram->SetWindow(results->dGcLow, results->dGcHigh, QStringLiteral("GC bounds"));
    else
        gcHistogram->ClearWindow();
}

void CResultsView::FillWithout() {
    // clear() drops the header labels as well as the rows, so the headers are set again on both
    // paths below.
    withoutModel->clear();
    withoutTable->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    // The sort is reset before new rows arrive, so they show in report or audit order.
    withoutSort->sort(-1);
    const ResultsPtr& results = Results();
    if (!results) return;
    const auto item = [](const QVariant& display, const QVariant& sortKey) {
        auto* cell = new QStandardItem;
        cell->setData(display, Qt::DisplayRole);
        cell->setData(sortKey, Qt::UserRole);
        cell->setEditable(false);
        return cell;
    };
    // Without an audit, the table has only one column of gene names, taken from the report's own
    // list.
    if (!results->bAudit) {
        // The report names the genes; why they have none is not known without the audit.
        withoutModel->setHorizontalHeaderLabels({QStringLiteral("Gene")});
        for (const std::string& gene : results->report.vGenesWithoutProbes) {
            const QString name = QString::fromStdString(gene);
            withoutModel->appendRow(item(name, name));
        }
        auditNote->setText(QStringLiteral("%1 genes without probes. The audit (which stage removed their candidate "
                                          "positions) is %2. A run in this window counts it; for a report from the "
                                          "command line, write it with --audit REPORT.audit.tsv beside the report.")
                               .arg(results->report.vGenesWithoutProbes.size())
                               .arg(results->strAuditSource));
        return;
    }
    QStringList headers{QStringLiteral("Gene"), QStringLiteral("Length"), QStringLiteral("Limiting stage"),
                        QStringLiteral("Candidates")};
    std::vector<std::string> vStages;
    // The stage columns come from the first gene whose status is "none": its vRemoved stage names,
    // in order and without duplicates. The loop below adds each row's counts by position, so they
    // line up with these headers only when each such row lists the same stages in the same order.
    for (const AuditRow& row : results->vAudit) {
        if (row.strStatus != "none") continue;
        for (const auto& [stage, count] : row.vRemoved) {
            (void)count;
            if (std::find(vStages.begin(), vStages.end(), stage) == vStages.end()) vStages.push_back(stage);
        }
        break;
    }
    for (const std::string& stage : vStages) headers << QString::fromStdString(stage).replace(QLatin1Char('_'), QLatin1Char(' '));
    headers << QStringLiteral("Closest gene");
    withoutModel->setHorizontalHeaderLabels(headers);
    std::map<std::string, int> limiting;
    int nWithout = 0;
    for (const AuditRow& row : results->vAudit) {
        if (row.strStatus != "none") continue;
        ++nWithout;
        // This counts genes per limiting stage for the note. For example, three genes limited by
        // one stage give that stage a count of 3.
        ++limiting[row.strLimitingStage];
        QList<QStandardItem*> cells;
        const QString name = QString::fromStdString(row.strGene);
        const QString stage = QString::fromStdString(row.strLimitingStage).replace(QLatin1Char('_'), QLatin1Char(' '));
        // Each cell stores one value as both display and sort key, so the integer columns keep
        // integer sort keys.
        cells << item(name, name) << item(row.iLength, row.iLength) << item(stage, stage)
              << item(row.nCandidates, row.nCandidates);
        for (const auto& [stageName, count] : row.vRemoved) {
            (void)stageName;
            cells << item(count, count);
        }
        const QString closest = QString::fromStdString(row.strClosestGene);
        cells << item(closest, closest);
        withoutModel->appendRow(cells);
    }
    QString counts;
    std::vector<std::pair<std::string, int>> sorted(limiting.begin(), limiting.end());
    // Sorting by count, highest first, is stable, so ties keep the map's alphabetical order. For
    // example, {a:2, b:5, c:2} reads "b (5), a (2), c (2)".
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    for (const auto& [stage, n] : sorted) {
        if (!counts.isEmpty()) counts += QStringLiteral(", ");
        counts += QStringLiteral("%1 (%2)").arg(QString::fromStdString(stage).replace(QLatin1Char('_'), QLatin1Char(' '))).arg(n);
    }
    // When the audit lists no gene with status "none", the note says every gene got probes and the
    // table keeps only its headers.
    auditNote->setText(nWithout == 0
                           ? QStringLiteral("Every designed gene got probes (audit from %1).").arg(results->strAuditSource)
                           : QStringLiteral("%1 genes without probes. The stage that removed the last of their candidate "
                                            "positions: %2. Relax that stage's parameter to give them probes; the columns "
                                            "count the positions each stage removed (audit from %3).")
                                 .arg(nWithout)
                                 .arg(counts, results->strAuditSource));
    // Columns are sized to their contents after filling, because the stage columns change from one
    // audit to the next.
    for (int c = 0; c < withoutModel->columnCount(); ++c) withoutTable->resizeColumnToContents(c);
}

}  // namespace mirovel::ui
