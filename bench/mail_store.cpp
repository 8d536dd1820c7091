// The mail page with 1,000 stored mails: the account's store loaded (index, 1,000 header files,
// the sorted list) and the page painted once, against the floor of reading and decoding the same
// header files without a list. Goal: load and paint under 100 ms. And the five mails of one
// received mail list stored: in one batch (each file flushed, then renamed, then the folder
// flushed once), against one mail at a time (each file flushed and renamed, and its folder
// flushed), on the disk the program directory is on.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <QApplication>
#include <QImage>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "data/MailInfo.h"
#include "service/MailStore.h"
#include "service/MailWnd.h"

namespace {

constexpr int kMails = 1000;

std::string g_program;  // the program directory, with mail/bench/ filled
std::string g_skin;     // the generated default skin's mail folder

void FillStore() {
    const std::string store = g_program + "mail/bench/";
    std::filesystem::create_directories(store);
    std::string ids;
    for (int id = kMails; id >= 1; --id) {
        MailInfo mail;
        mail.id = id;
        mail.title = "系统邮件 " + std::to_string(id);
        mail.sender = "系统";
        mail.time = 1700000000 + id;
        mail.read = id % 3 == 0 ? 1 : 0;
        mail.itemCount = id % 4 == 0 ? 2 : 0;
        if (mail.itemCount > 0) mail.items[0] = mail.items[1] = {200, 1};
        const MailBytes bytes = EncodeMailInfo(mail);
        std::ofstream(store + std::to_string(id) + ".mail", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        std::ofstream(store + std::to_string(id) + ".html", std::ios::binary) << "<p>body</p>";
        ids += (ids.empty() ? "" : ",") + std::to_string(id);
    }
    std::ofstream(store + "mail.ini", std::ios::binary) << "[mail]\r\nmails=" << ids << "\r\n";
}

void BM_LoadStore(benchmark::State& state) {
    for (auto _ : state) {
        CMailStore store;
        store.LoadMailStore(g_program, "bench");
        benchmark::DoNotOptimize(store.Mails().data());
    }
}
BENCHMARK(BM_LoadStore)->Name("mail_load_store_1000")->Unit(benchmark::kMillisecond);

void BM_ReadHeadersOnly(benchmark::State& state) {
    const std::string store = g_program + "mail/bench/";
    for (auto _ : state) {
        int decoded = 0;
        for (int id = 1; id <= kMails; ++id) {
            std::ifstream in(store + std::to_string(id) + ".mail", std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
            MailInfo mail;
            decoded += DecodeMailInfo(bytes, mail) ? 1 : 0;
        }
        benchmark::DoNotOptimize(decoded);
    }
}
BENCHMARK(BM_ReadHeadersOnly)->Name("mail_read_headers_floor_1000")->Unit(benchmark::kMillisecond);

void BM_LoadAndPaint(benchmark::State& state) {
    CMailWnd page;
    page.BuildControls(g_skin);
    QImage target(page.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        page.LoadMailStore("bench");
        page.ShowMailBox();
        page.render(&target);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_LoadAndPaint)->Name("mail_load_and_paint_1000")->Unit(benchmark::kMillisecond);

std::vector<ReceivedMail> FiveMails(int round) {
    std::vector<ReceivedMail> mails;
    for (int i = 0; i < 5; ++i) {
        ReceivedMail mail;
        mail.header.id = 100000 + round * 5 + i;
        mail.header.title = "系统邮件";
        mail.header.sender = "系统";
        mail.body = "<p>正文</p>";
        mails.push_back(mail);
    }
    return mails;
}

void BM_StoreBatch(benchmark::State& state) {
    CMailStore store;
    store.LoadMailStore(g_program, "batch");
    int round = 0;
    for (auto _ : state) store.StoreMails(FiveMails(round++));
}
BENCHMARK(BM_StoreBatch)->Name("mail_store_five_in_one_batch")->Unit(benchmark::kMillisecond);

void BM_StoreOneByOne(benchmark::State& state) {
    CMailStore store;
    store.LoadMailStore(g_program, "single");
    int round = 0;
    for (auto _ : state) {
        for (const ReceivedMail& mail : FiveMails(round++)) {
            store.AddMail(mail.header);
            store.WriteMailBody(mail.header.id, mail.body);
            store.WriteMailHeader(mail.header);
            store.SaveMailIndex();
        }
    }
}
BENCHMARK(BM_StoreOneByOne)->Name("mail_store_five_one_at_a_time")->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe");
    g_skin = (exe.parent_path() / "resource" / "mail").string() + "/";
    char pattern[] = "/tmp/bench_mail_XXXXXX";
    if (mkdtemp(pattern) == nullptr) return 1;
    g_program = std::string(pattern) + "/";
    setenv("LOBBY_HOME", g_program.c_str(), 1);
    FillStore();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    std::filesystem::remove_all(g_program, ec);
    return 0;
}
