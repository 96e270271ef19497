// z80/unzx0.asm, assembled by pasmo and run on an emulated z80 (z80ex), unpacks every packed
// stream of the test table to its binary form: from a stream and an output apart, where both fit
// in 64 KiB, and in place with the delta the packer reports. Reports the T-states per byte.
#include "map/map_export.h"
#include "map/map_file.h"
#include "map/zx0_pack.h"
#include "tests/cli_run.h"
#include "tests/test_support.h"
#include "tests/zx0_cases.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <cstdio>
#include <vector>
#include <z80ex/z80ex.h>

namespace {

const QString kRoutine = QStringLiteral(BRINDLE_SOURCE_DIR "/z80/unzx0.asm");

// The harness at address 0: ld sp,0 / ld hl,STREAM / ld de,OUT / call unzx0 / halt, then the
// routine. The addresses are patched in at kStreamOperand and kOutOperand.
constexpr int kStreamOperand = 4;
constexpr int kOutOperand = 7;
// Where the data may begin: after the harness and the routine.
constexpr int kDataStart = 0x100;
// The stack's bytes at the top of memory, which the routine may write.
constexpr int kStackBytes = 16;

QByteArray Assemble(const QString& source, QString* log) {
    QTemporaryDir dir;
    const QString asmPath = dir.filePath(QStringLiteral("harness.asm"));
    const QString binPath = dir.filePath(QStringLiteral("harness.bin"));
    WriteAll(asmPath, source.toUtf8());
    const CliRun run =
        RunProgram(QStringLiteral("pasmo"), {QStringLiteral("--bin"), asmPath, binPath});
    *log = QString::fromUtf8(run.out + run.err);
    return run.code == 0 ? ReadAll(binPath) : QByteArray();
}

struct Machine {
    std::vector<uint8_t> memory = std::vector<uint8_t>(65536, 0);
    // Writes are allowed in [writeFrom, writeTo) and to the stack.
    int writeFrom = 0, writeTo = 0;
    int strayWrites = 0;
};

Z80EX_BYTE ReadMemory(Z80EX_CONTEXT*, Z80EX_WORD addr, int, void* data) {
    return static_cast<Machine*>(data)->memory[addr];
}
void WriteMemory(Z80EX_CONTEXT*, Z80EX_WORD addr, Z80EX_BYTE value, void* data) {
    auto* m = static_cast<Machine*>(data);
    if ((addr < m->writeFrom || addr >= m->writeTo) && addr < 65536 - kStackBytes)
        ++m->strayWrites;
    m->memory[addr] = value;
}
Z80EX_BYTE ReadPort(Z80EX_CONTEXT*, Z80EX_WORD, void*) {
    return 0xff;
}
void WritePort(Z80EX_CONTEXT*, Z80EX_WORD, Z80EX_BYTE, void*) {}
Z80EX_BYTE ReadInterruptVector(Z80EX_CONTEXT*, void*) {
    return 0xff;
}

struct Unpacked;
void RunUntilHalt(Machine& m, int notCounted, Unpacked* u);

struct Unpacked {
    bool halted = false;
    long tstates = 0; // from the call to the routine's return
    int strayWrites = 0;
    int hl = 0, de = 0;
    QByteArray out;
};

// Runs the program in `m` from address 0 until it halts, counting the T-states after the
// first `notCounted` instructions.
void RunUntilHalt(Machine& m, int notCounted, Unpacked* u) {
    Z80EX_CONTEXT* cpu = z80ex_create(ReadMemory, &m, WriteMemory, &m, ReadPort, nullptr, WritePort,
                                      nullptr, ReadInterruptVector, nullptr);
    for (int i = 0; i < notCounted; ++i)
        z80ex_step(cpu);
    for (long limit = 400'000'000; u->tstates < limit && !z80ex_doing_halt(cpu);)
        u->tstates += z80ex_step(cpu);
    u->halted = z80ex_doing_halt(cpu) != 0;
    u->hl = z80ex_get_reg(cpu, regHL);
    u->de = z80ex_get_reg(cpu, regDE);
    z80ex_destroy(cpu);
}

// Runs the harness with the stream at `streamAt` and the output at `outAt`.
Unpacked RunUnpack(const QByteArray& harness, const QByteArray& stream, int streamAt, int outAt,
                   int outSize) {
    Machine m;
    std::copy(harness.begin(), harness.end(), m.memory.begin());
    std::copy(stream.begin(), stream.end(), m.memory.begin() + streamAt);
    m.memory[kStreamOperand] = uint8_t(streamAt);
    m.memory[kStreamOperand + 1] = uint8_t(streamAt >> 8);
    m.memory[kOutOperand] = uint8_t(outAt);
    m.memory[kOutOperand + 1] = uint8_t(outAt >> 8);
    m.writeFrom = outAt;
    m.writeTo = outAt + outSize;
    Unpacked u;
    // The three loads of the harness are not the routine's.
    RunUntilHalt(m, 3, &u);
    u.strayWrites = m.strayWrites;
    u.out = QByteArray(reinterpret_cast<const char*>(m.memory.data()) + outAt, outSize);
    return u;
}

// The figures of the anchor maps.
void PrintAnchor(const Zx0Case& c, const Unpacked& u, const char* how) {
    for (const char* anchor : kZx0Anchors)
        if (c.name == anchor)
            std::printf("unzx0 on %s%s: %ld T-states, %.1f a byte\n", anchor, how, u.tstates,
                        double(u.tstates) / double(c.data.size()));
}

} // namespace

TEST(Z80Unzx0, TheRoutineUnpacksEveryStreamApartAndInPlaceOnAnEmulatedZ80) {
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("pasmo")).isEmpty())
        << "pasmo is not installed (Debian package pasmo; ./test.sh installs it)";
    QString log;
    const QByteArray routine = Assemble(QStringLiteral("\tinclude \"%1\"\n").arg(kRoutine), &log);
    ASSERT_FALSE(routine.isEmpty()) << log.toStdString();
    EXPECT_LE(routine.size(), 100) << "bytes of code";
    const QByteArray harness = Assemble(QStringLiteral("\torg 0\n\tld sp,0\n\tld hl,0\n\tld de,0\n"
                                                       "\tcall unzx0\n\thalt\n"
                                                       "\tinclude \"%1\"\n")
                                            .arg(kRoutine),
                                        &log);
    ASSERT_EQ(harness.size(), 13 + routine.size()) << log.toStdString();
    ASSERT_EQ(uint8_t(harness[kStreamOperand - 1]), 0x21); // ld hl,nn
    ASSERT_EQ(uint8_t(harness[kOutOperand - 1]), 0x11);    // ld de,nn
    ASSERT_LE(harness.size(), kDataStart);

    // Debian's z80asm, where it is installed, makes the same bytes of the same source.
    if (!QStandardPaths::findExecutable(QStringLiteral("z80asm")).isEmpty()) {
        QTemporaryDir dir;
        const CliRun run = RunProgram(QStringLiteral("z80asm"),
                                      {QStringLiteral("-o"), dir.filePath("unzx0.bin"), kRoutine});
        EXPECT_EQ(run.code, 0) << run.err.toStdString();
        EXPECT_EQ(ReadAll(dir.filePath("unzx0.bin")), routine) << "z80asm";
    }

    std::printf("unzx0: %d bytes of code\n", int(routine.size()));
    const std::vector<Zx0Case> cases = Zx0Cases();
    int apart = 0, inPlace = 0;
    for (const Zx0Case& c : cases) {
        const Zx0Packed packed = PackZx0(c.data);
        const int size = int(c.data.size()), streamSize = int(packed.stream.size());
        // Apart: the stream first, the output after it.
        if (kDataStart + streamSize + size <= 65536 - kStackBytes) {
            const int outAt = kDataStart + streamSize;
            const Unpacked u = RunUnpack(harness, packed.stream, kDataStart, outAt, size);
            ASSERT_TRUE(u.halted) << c.name;
            EXPECT_TRUE(u.out == c.data) << c.name;
            EXPECT_EQ(u.strayWrites, 0) << c.name;
            EXPECT_EQ(u.hl, kDataStart + streamSize) << c.name << ": HL after the stream";
            EXPECT_EQ(u.de, outAt + size) << c.name << ": DE after the bytes";
            ++apart;
            PrintAnchor(c, u, "");
            if (c.name == "dungeon") {
                EXPECT_LE(double(u.tstates) / size, 35.0) << "T-states a byte on the dungeon";
            }
        }
        // In place: the stream's last byte `delta` bytes beyond the output's last byte (a
        // stream longer than that area begins before the output).
        const int outAt = kDataStart + std::max(0, streamSize - size - packed.delta);
        const int end = outAt + size + packed.delta;
        if (end <= 65536 - kStackBytes) {
            const Unpacked u =
                RunUnpack(harness, packed.stream, end - streamSize, outAt, end - outAt);
            ASSERT_TRUE(u.halted) << c.name << " in place";
            EXPECT_TRUE(u.out.left(size) == c.data) << c.name << " in place";
            EXPECT_EQ(u.strayWrites, 0) << c.name << " in place";
            PrintAnchor(c, u, " in place");
            ++inPlace;
        }
    }
    std::printf("unzx0: %d streams unpacked apart, %d in place\n", apart, inPlace);
    EXPECT_GT(apart, 90);
    EXPECT_EQ(inPlace, int(cases.size()));
}

// The README's Makefile packs every map, and its z80 call, assembled with the game's own
// code around it, unpacks one.
class PackedReadmeTest : public InTempDir {};

TEST_F(PackedReadmeTest, TheMakefilePacksEachMapAndTheCallUnpacksItOnTheZ80) {
    const QByteArray readme = ReadAll(QStringLiteral(BRINDLE_SOURCE_DIR "/README.md"));
    const qsizetype section = readme.indexOf("### Packed maps");
    ASSERT_GE(section, 0) << "no section on packed maps in the README";
    const auto block = [&](const QByteArray& fence) {
        const qsizetype start = readme.indexOf(fence, section);
        const qsizetype end = readme.indexOf("```", start + fence.size());
        return start < 0 || end < 0 ? QByteArray()
                                    : readme.mid(start + fence.size(), end - start - fence.size());
    };
    const QByteArray makefile = block("```make\n"), call = block("```z80\n");
    ASSERT_FALSE(makefile.isEmpty());
    ASSERT_FALSE(call.isEmpty());

    // A project: the sample village and a map of its own, both in the tileset.
    ASSERT_TRUE(QDir().mkpath("map") && QDir().mkpath("tiles"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(BRINDLE_SOURCE_DIR "/example/map/village.map"),
                            "map/village.map"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(BRINDLE_SOURCE_DIR "/example/tiles/tiles.bmp"),
                            "tiles/tiles.bmp"));
    ASSERT_TRUE(SaveMapFile("map/cave.map",
                            Zx0MakeMap(40, 30, [](int32_t x, int32_t y) { return (x * y) % 3; })));
    WriteAll("data.ini", "[Project]\r\nNew game map = map\\village.map\r\n");
    WriteAll("Makefile", makefile);
    const CliRun made =
        RunProgram(QStringLiteral("make"), {QStringLiteral("BRINDLE_CLI=" BRINDLE_CLI)});
    ASSERT_EQ(made.code, 0) << made.out.toStdString() << made.err.toStdString();
    for (const char* map : {"village", "cave"}) {
        MapDocument doc;
        QByteArray binary;
        ASSERT_TRUE(LoadMapFile(QStringLiteral("map/%1.map").arg(map), doc));
        ASSERT_TRUE(MapBinaryForm(doc, &binary));
        EXPECT_EQ(ReadAll(QStringLiteral("map/%1.zx0").arg(map)), PackZx0(binary).stream) << map;
    }

    // The call, in a game that calls it and halts, its buffer at 8000h.
    ASSERT_TRUE(QFile::copy(kRoutine, "unzx0.asm"));
    WriteAll("game.asm", "\torg 0\n\tld sp,0\n\tcall load_village\n\thalt\n" + call +
                             "map_buffer:\tequ 8000h\n");
    const CliRun assembled = RunProgram(QStringLiteral("pasmo"), {"--bin", "game.asm", "game.bin"});
    ASSERT_EQ(assembled.code, 0) << assembled.out.toStdString() << assembled.err.toStdString();
    const QByteArray game = ReadAll("game.bin");
    Machine m;
    std::copy(game.begin(), game.end(), m.memory.begin());
    MapDocument village;
    QByteArray binary;
    ASSERT_TRUE(LoadMapFile("map/village.map", village) && MapBinaryForm(village, &binary));
    m.writeFrom = 0x8000;
    m.writeTo = 0x8000 + int(binary.size());
    Unpacked u;
    RunUntilHalt(m, 0, &u);
    ASSERT_TRUE(u.halted);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(m.memory.data()) + 0x8000, binary.size()),
              binary);
    EXPECT_EQ(u.strayWrites, 0);
}
