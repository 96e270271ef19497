// z80/unzx0.asm, assembled by pasmo and run on an emulated z80 (z80ex), unpacks every packed
// stream of the test table to its binary form: from a stream and an output apart, where both fit
// in 64 KiB, and in place with the delta the packer reports. Reports the T-states per byte.
#include "map/zx0_pack.h"
#include "tests/cli_run.h"
#include "tests/test_support.h"
#include "tests/zx0_cases.h"

#include <QDir>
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

struct Unpacked {
    bool halted = false;
    long tstates = 0; // from the call to the routine's return
    int strayWrites = 0;
    int hl = 0, de = 0;
    QByteArray out;
};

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
    Z80EX_CONTEXT* cpu = z80ex_create(ReadMemory, &m, WriteMemory, &m, ReadPort, nullptr, WritePort,
                                      nullptr, ReadInterruptVector, nullptr);
    Unpacked u;
    // The three loads of the harness are not the routine's.
    for (int i = 0; i < 3; ++i)
        z80ex_step(cpu);
    for (long limit = 400'000'000; u.tstates < limit && !z80ex_doing_halt(cpu);)
        u.tstates += z80ex_step(cpu);
    u.halted = z80ex_doing_halt(cpu) != 0;
    u.hl = z80ex_get_reg(cpu, regHL);
    u.de = z80ex_get_reg(cpu, regDE);
    z80ex_destroy(cpu);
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
