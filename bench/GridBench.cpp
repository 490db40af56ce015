// The library grid with a 1,000-entry catalogue whose icons are on disk (in
// the catalogue client's icon cache, as after an earlier visit): the switch to
// the next page, until every tile of it shows its icon and the page is
// painted, against painting the same icons into as many plain labels in the
// same run; then the program's resident memory with the entries loaded. The
// grid decodes the icons of the pages next to the one shown ahead, between
// switches; a switch shows what it finds decoded and loads the rest.
// Prints one line a measurement with its target, for grid-bench.sh.
//
//   grid-bench [runs]

#include "library/CatalogueEntriesBuffer.h"
#include "library/NSAppsArray.h"
#include "library/NSLibraryGridItem.h"
#include "library/NSLibraryGridView.h"
#include "library/NSLibraryTabView.h"
#include "platform/ServiceSettings.h"
#include "platform/UserDefaults.h"
#include "server/NSMarrowgateClient.h"

#include "bench/BenchMemory.h"
#include "bench/BenchTiming.h"

#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kEntries = 1000;
constexpr int kIconSide = 128;

using BenchTiming::Clock;
using BenchTiming::median;
using BenchTiming::secondsSince;

QString iconPath(int id)
{
    return NSMarrowgateClient::iconCacheFolder() + QStringLiteral("/%1.png").arg(id);
}

// The catalogue list as the service sends it, and every entry's icon in the
// cache: a picture of some detail, so decoding it costs what a real one does.
QVariantList makeCatalogue()
{
    QVariantList entries;
    const QString date = QDate(2020, 1, 1).toString(QStringLiteral("dd/MM/yyyy"));
    for (int id = 2; id < kEntries + 2; ++id) {
        entries.append(QVariantMap{{QStringLiteral("id"), id},
                                   {QStringLiteral("name"), QStringLiteral("Game %1").arg(id, 4, 10, QLatin1Char('0'))},
                                   {QStringLiteral("creator"), QStringLiteral("porter")},
                                   {QStringLiteral("path"), QStringLiteral("game-%1").arg(id)},
                                   {QStringLiteral("created"), date},
                                   {QStringLiteral("updated"), date},
                                   {QStringLiteral("free"), id % 2 == 0},
                                   {QStringLiteral("vip"), id % 5 == 0},
                                   {QStringLiteral("dependency"), 0},
                                   {QStringLiteral("native"), false}});
        QImage icon(kIconSide, kIconSide, QImage::Format_ARGB32);
        icon.fill(QColor::fromHsv((id * 37) % 360, 160, 220));
        QPainter painter(&icon);
        painter.setRenderHint(QPainter::Antialiasing);
        for (int ring = 0; ring < 8; ++ring) {
            painter.setPen(QPen(QColor::fromHsv((id * 11 + ring * 40) % 360, 200, 180), 3));
            painter.drawEllipse(QPoint(kIconSide / 2, kIconSide / 2), 8 + ring * 7, 8 + ring * 7);
        }
        painter.end();
        icon.save(iconPath(id), "PNG");
    }
    return entries;
}

bool processUntil(const std::function<bool()> &done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > 30000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

bool allTilesHaveIcons(const NSLibraryGridView *grid)
{
    const QList<NSLibraryGridItem *> tiles = grid->tiles();
    return !tiles.isEmpty() && std::all_of(tiles.begin(), tiles.end(), [](auto *tile) { return tile->hasIcon(); });
}

// The same icons read from disk, scaled and painted into plain labels.
double paintIntoLabels(QWidget &board, const QList<QLabel *> &labels, int firstID)
{
    const Clock::time_point start = Clock::now();
    for (int index = 0; index < labels.size(); ++index) {
        const QImage icon(iconPath(firstID + index));
        labels.at(index)->setPixmap(
            QPixmap::fromImage(icon.scaled(kIconSide, kIconSide, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    }
    board.repaint();
    return secondsSince(start);
}

int fail(const char *message)
{
    std::fprintf(stderr, "grid-bench: %s\n", message);
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 9;
    // The icons are all in the cache; nothing is fetched.
    UserDefaults::setObject(QStringLiteral("http://127.0.0.1:9/"), ServiceSettings::kCatalogueServerURL);
    UserDefaults::setObject(QVariantList{}, NSAppsArray::appListKey);
    UserDefaults::setObject(false, NSLibraryTabView::useOldLibraryKey);
    const QVariantList catalogue = makeCatalogue();

    NSLibraryTabView tab(std::make_shared<NSMarrowgateClient>(), std::make_shared<CatalogueEntriesBuffer>());
    tab.resize(1200, 820);
    tab.show();
    auto *grid = dynamic_cast<NSLibraryGridView *>(tab.libraryGridView());
    if (!grid)
        return fail("no grid");
    // The tab's own first load of the (empty) local list ends first.
    QElapsedTimer settle;
    settle.start();
    processUntil([&] { return settle.elapsed() > 300; });
    NSAppsArray &model = tab.appsArray();
    model.setServerAppsArray(catalogue);
    bool filtered = false;
    model.loadToArrayAppsFromTab(NSAppsArray::TabServer, QString(), [&] { filtered = true; });
    if (!processUntil([&] { return filtered; }))
        return fail("the list was not filtered");
    grid->reloadTableContents();
    if (!processUntil([&] { return allTilesHaveIcons(grid); }))
        return fail("the first page showed no icons");
    const int perPage = int(grid->countVisibleItems());
    const int pages = int(grid->pageSelector()->numberOfPages());
    if (perPage == 0 || pages < runs + 1)
        return fail("too few pages");

    QWidget board;
    auto *layout = new QGridLayout(&board);
    QList<QLabel *> labels;
    for (int index = 0; index < perPage; ++index) {
        auto *label = new QLabel(&board);
        label->setFixedSize(kIconSide, kIconSide);
        layout->addWidget(label, index / 6, index % 6);
        labels.append(label);
    }
    board.resize(1200, 820);
    board.show();

    // Between two clicks, as between a user's: the grid decodes the icons of
    // the pages around the one shown in the background, and neither side is
    // timed while it does.
    const auto settled = [&] { return processUntil([&] { return !grid->isDecodingIconsAhead(); }); };
    std::vector<double> switches, plain, ratios;
    for (int page = 2; page < runs + 2; ++page) {
        if (!settled())
            return fail("the icons of the pages around were not decoded");
        const Clock::time_point start = Clock::now();
        grid->selectedPage(quint64(page));
        if (!processUntil([&] { return allTilesHaveIcons(grid); }))
            return fail("a page showed no icons");
        grid->collectionView()->repaint();
        const double switched = secondsSince(start);
        if (!settled())
            return fail("the icons of the pages around were not decoded");
        // The entries of that page: the list is in id order, after the
        // "New Custom Port" tile.
        const double labelled = paintIntoLabels(board, labels, (page - 1) * perPage + 1);
        switches.push_back(switched);
        plain.push_back(labelled);
        ratios.push_back(switched / labelled);
    }
    const auto [rss, peak] = BenchMemory::residentMemory();
    std::printf("grid page switch, %d tiles with their icons (median of %d)   %.1f ms\n", perPage, runs,
                median(switches) * 1000);
    std::printf("the same icons painted into %d plain labels                %.1f ms\n", perPage, median(plain) * 1000);
    std::printf("  time ratio %.2fx of the labels'   (target: at most 2x)\n", median(ratios));
    std::printf("resident memory with %d catalogue entries loaded  %.1f MB (peak %.1f MB)   (target: under 150 MB)\n",
                kEntries, rss / 1024.0, peak / 1024.0);
    BenchTiming::Targets targets;
    targets.atMost("the page switch's time ratio to the labels'", median(ratios), 2.0);
    targets.atMost("the resident memory with the entries loaded, in MB", rss / 1024.0, 150);
    return targets.exitCode();
}
