// Attribute trees built from raw dictionaries, as data and session files and simulated settings
// give them: a map list of 100, 1 000 and 10 000 entries, and a chain of nested lists 100, 300
// and 1 000 levels deep. For each size it times the rebuild from the dictionary, the copy of a
// tree, the merge of the dictionary into a built tree, GetMap and the release of a tree, and
// prints the cost per entry. Rebuild, copy, merge and GetMap must stay linear: the cost per entry
// of the largest size may be at most 1.5 times that of the smallest.

#include "core/Attributes.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace
{

constexpr double s_dMaxGrowth = 1.5;
constexpr int s_nRuns = 11;
constexpr size_t s_nEvictionBytes = 256 * 1024 * 1024;

using VRN::Attributes;

QVariantMap Leaf(const QString& sKind, int nValueType, const QVariant& value)
{
    return {{"attributeType", sKind}, {"valueType", nValueType}, {"value", value}};
}

QVariantMap Entry(int nIndex)
{
    return {{"id", Leaf("property", VRN::AttributeItem::String, QString::number(nIndex))},
            {"level", Leaf("status", VRN::AttributeItem::UnsignedInteger, nIndex)},
            {"name", Leaf("config", VRN::AttributeItem::String, QStringLiteral("entry %1").arg(nIndex))}};
}

// A root with one map list of n entries.
QVariantMap WideDictionary(int nEntries)
{
    QVariantList list;
    list.reserve(nEntries);
    for (int i = 0; i < nEntries; ++i)
    {
        list.append(Entry(i));
    }
    return {{"id", Leaf("property", VRN::AttributeItem::String, "root")}, {"bays", list}};
}

// A root whose list holds one map whose list holds one map... n levels down.
QVariantMap DeepDictionary(int nLevels)
{
    QVariantMap map = Entry(nLevels);
    for (int i = nLevels - 1; i >= 0; --i)
    {
        QVariantMap outer = Entry(i);
        outer.insert("bays", QVariantList{map});
        map = outer;
    }
    return map;
}

// Writes through a buffer larger than the processor's caches, so that every run starts with cold
// caches whatever the size: a tree read from a file is built once, not in a hot loop, and a small
// tree must not look cheaper per entry only because it fits in the caches.
void EvictCaches()
{
    static std::vector<char> s_Buffer(s_nEvictionBytes);
    static char s_cValue = 0;
    ++s_cValue;
    for (size_t i = 0; i < s_Buffer.size(); i += 64)
    {
        s_Buffer[i] = s_cValue;
    }
}

// One size under test: its dictionary, a tree built from it, and what a run leaves behind.
struct Subject_t
{
    int nEntries = 0;
    QVariantMap raw;
    std::unique_ptr<Attributes> pBuilt;
    std::unique_ptr<Attributes> pTree;
    QVariantMap result;
    QList<qint64> runs;
};

struct Operation_t
{
    const char* szName;
    // Whether its growth counts against the limit; the release is shown for information: freeing
    // memory costs more per block in a large heap, whatever the tree does.
    bool fChecked;
    std::function<void(Subject_t&)> prepare;
    std::function<void(Subject_t&)> run;
};

// The median of the runs, in microseconds per entry.
double MedianPerEntry(Subject_t& subject)
{
    std::sort(subject.runs.begin(), subject.runs.end());
    const double dMedian = static_cast<double>(subject.runs.at(subject.runs.size() / 2));
    subject.runs.clear();
    return dMedian / 1000.0 / static_cast<double>(subject.nEntries);
}

// Runs the operation on every size in turn, a fixed number of rounds, each run from cold caches
// and each size as often as the others: load from elsewhere on the machine falls on all sizes
// alike. Returns how much the cost per entry of the largest size exceeds that of the smallest.
double Compare(const Operation_t& operation, std::vector<Subject_t>& subjects)
{
    for (int nRound = 0; nRound < s_nRuns; ++nRound)
    {
        for (Subject_t& subject : subjects)
        {
            operation.prepare(subject);
            EvictCaches();
            QElapsedTimer clock;
            clock.start();
            operation.run(subject);
            subject.runs.append(clock.nsecsElapsed());
            subject.pTree.reset();
            subject.result.clear();
        }
    }
    std::printf("%-8s", operation.szName);
    QList<double> costs;
    for (Subject_t& subject : subjects)
    {
        costs.append(MedianPerEntry(subject));
        std::printf(" %12.3f", costs.last());
    }
    const double dGrowth = costs.last() / costs.first();
    std::printf("   growth %.2fx\n", dGrowth);
    return dGrowth;
}

bool Report(const char* szShape, const QList<int>& sizes, const std::function<QVariantMap(int)>& makeRaw)
{
    std::vector<Subject_t> subjects;
    std::printf("%s, us per entry (median of %d cold runs)\n%-8s", szShape, s_nRuns, "");
    for (const int nSize : sizes)
    {
        Subject_t subject;
        subject.nEntries = nSize;
        subject.raw = makeRaw(nSize);
        subject.pBuilt = std::make_unique<Attributes>(subject.raw);
        const QVariantMap rebuilt = subject.pBuilt->GetMap();
        if (rebuilt.value("bays").toList().isEmpty() || Attributes(rebuilt).GetMap() != rebuilt)
        {
            std::fprintf(stderr, "the tree of %d entries does not give its dictionary back\n", nSize);
            return false;
        }
        subjects.push_back(std::move(subject));
        std::printf(" %12d", nSize);
    }
    std::printf("\n");
    const auto nothing = [](Subject_t&) {};
    const auto build = [](Subject_t& subject) { subject.pTree = std::make_unique<Attributes>(subject.raw); };
    const QList<Operation_t> operations = {
        {"rebuild", true, nothing, build},
        {"copy", true, nothing,
         [](Subject_t& subject) { subject.pTree = std::make_unique<Attributes>(*subject.pBuilt); }},
        {"merge", true, build, [](Subject_t& subject) { subject.pTree->Update(subject.raw, false); }},
        {"GetMap", true, nothing, [](Subject_t& subject) { subject.result = subject.pBuilt->GetMap(); }},
        {"release", false, build, [](Subject_t& subject) { subject.pTree.reset(); }},
    };
    double dWorst = 0.0;
    for (const Operation_t& operation : operations)
    {
        const double dGrowth = Compare(operation, subjects);
        dWorst = operation.fChecked ? std::max(dWorst, dGrowth) : dWorst;
    }
    std::printf("largest growth of the cost per entry of rebuild, copy, merge and GetMap: %.2fx (limit %.1fx)\n\n",
                dWorst, s_dMaxGrowth);
    return dWorst <= s_dMaxGrowth;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_LOGGING_RULES", "*.debug=false");
    QCoreApplication app(argc, argv);
    const bool fWide = Report("map list of n entries", {100, 1000, 10000}, WideDictionary);
    const bool fDeep = Report("lists nested n levels deep", {100, 300, 1000}, DeepDictionary);
    return fWide && fDeep ? 0 : 1;
}
