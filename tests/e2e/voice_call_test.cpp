#include <gsm.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include "tests/support/call_fixture.h"
#include "tests/support/ports_dir.h"
#include "zqv/component/tzqv_inside.h"
#include "zqv/link/control_thread.h"
#include "zqv/voicefile/voice_file.h"

namespace zqv {
namespace {

using namespace std::chrono_literals;
using testing_support::CallFixture;

std::string VoiceDataOf(const std::string& file) {
  TMemoryStream stream;
  stream.LoadFromFile(file);
  PrepareVoiceFile(stream);
  return std::string(reinterpret_cast<const char*>(stream.Data()), stream.Size());
}

// What libgsm itself decodes from a GSM 6.10 WAV file's data chunk (WAV49 mode).
std::vector<std::int16_t> ReferenceDecode(const std::string& file) {
  TMemoryStream stream;
  stream.LoadFromFile(file);
  ExtractRiffData(stream);
  gsm g = gsm_create();
  int wav49 = 1;
  gsm_option(g, GSM_OPT_WAV49, &wav49);
  std::vector<std::int16_t> samples;
  const std::uint8_t* p = stream.Data();
  for (std::size_t off = 0; off + 65 <= stream.Size(); off += 65) {
    gsm_signal out[160];
    gsm_decode(g, const_cast<gsm_byte*>(p + off), out);
    samples.insert(samples.end(), out, out + 160);
    gsm_decode(g, const_cast<gsm_byte*>(p + off + 33), out);
    samples.insert(samples.end(), out, out + 160);
  }
  gsm_destroy(g);
  return samples;
}

class VoiceCall : public CallFixture {
 protected:
  static sim::Scenario Fast() {
    sim::Scenario s;
    s.framePeriod = std::chrono::microseconds(200);  // ten times the pace: a quick test
    return s;
  }
  VoiceCall() : CallFixture(Fast()) {}
  void SetUp() override {
    ASSERT_TRUE(Open());
    ASSERT_TRUE(Run([&] { zqv.Dial("5551234"); }));
  }
};

TEST_F(VoiceCall, WhatTheCallerHearsIsTheFileSampleForSample) {
  const std::string file = Sample("greeting.wav");
  ASSERT_TRUE(std::ifstream(file).good()) << file;
  ASSERT_TRUE(Run([&] { zqv.PlayFiles(file, 60000); }));
  ASSERT_TRUE(sim->WaitForTransmitEnd(5s));
  const sim::Recording rec = sim->Snapshot();
  ASSERT_EQ(rec.transmits.size(), 1u);
  const sim::VoiceTransmit& played = rec.transmits[0];
  const std::string data = VoiceDataOf(file);
  EXPECT_EQ(played.data, data) << "every frame, in order, none lost or doubled";
  EXPECT_EQ(played.badFrames, 0);
  EXPECT_EQ(static_cast<std::size_t>(played.goodFrames), data.size() / 38);
  EXPECT_EQ(played.samples, ReferenceDecode(file));
  EXPECT_GT(std::count(data.begin(), data.end(), '\x10'), 0) << "the file holds DLE bytes";
  EXPECT_TRUE(played.ended);
}

TEST_F(VoiceCall, FilesAreJoinedInListOrderAndMissingOnesSkipped) {
  const std::string dir = testing_support::PrivateFilesDir();
  const std::string a = dir + "zqv_a.gsm", b = dir + "zqv_b.gsm";
  std::ofstream(a, std::ios::binary) << std::string(33 * 3, '\xd1');
  std::ofstream(b, std::ios::binary) << std::string(33 * 2, '\xd2');
  ASSERT_TRUE(Run([&] { zqv.PlayFiles(b + "," + dir + "missing.gsm," + a, 60000); }));
  ASSERT_TRUE(sim->WaitForTransmitEnd(5s));
  EXPECT_EQ(sim->Snapshot().transmits.at(0).data, VoiceDataOf(b) + VoiceDataOf(a));
  std::remove(a.c_str());
  std::remove(b.c_str());
}

TEST_F(VoiceCall, AnEmptyListStillPostsThePlayAndFailsAfterASecond) {
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(Run([&] { zqv.PlayFiles("", 60000); }));
  EXPECT_GE(std::chrono::steady_clock::now() - start, 1000ms);
  EXPECT_EQ(completions.back(), 5);
  EXPECT_TRUE(sim->Snapshot().transmits.empty());
}

TEST_F(VoiceCall, StopEndsThePlayAfterTheChunkInProgress) {
  const std::string file = testing_support::PrivateFilesDir() + "zqv_long.gsm";
  std::ofstream(file, std::ios::binary) << std::string(33 * 20000, '\xd3');
  // The terminal holds tens of kilobytes between the link and the modem: at 2 ms a frame they
  // play out in a few seconds.
  sim->Update([](sim::Scenario& s) { s.framePeriod = std::chrono::milliseconds(2); });
  zqv.PlayFiles(file, 60000);
  ASSERT_TRUE(sim->WaitForOutput("\r\nCONNECT\r\n", 5s));
  std::this_thread::sleep_for(200ms);
  zqv.Stop();
  ASSERT_TRUE(sim->WaitForTransmitEnd(10s));
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (completions.size() < 3 && std::chrono::steady_clock::now() < deadline) {
    if (WaitMessage(100)) ProcessMessages();
  }
  EXPECT_EQ(zqv.LastError(), 0) << "a stopped play still succeeds";
  const sim::Recording rec = sim->Snapshot();
  const sim::VoiceTransmit& played = rec.transmits.at(0);
  EXPECT_LT(played.data.size(), 20000u * 38 / 2);
  EXPECT_EQ(played.data.size() % kChunkSize, 0u) << "the stream stops at a chunk's end";
  EXPECT_EQ(played.data, VoiceDataOf(file).substr(0, played.data.size()));
  // Nothing after the terminator: the wire ends with DLE ETX.
  EXPECT_EQ(rec.wire.substr(rec.wire.size() - 2), "\x10\x03");
  std::remove(file.c_str());
}

TEST_F(VoiceCall, ABusyToneEndsThePlayAndCountsAsADigit) {
  const std::string file = testing_support::PrivateFilesDir() + "zqv_busy.gsm";
  std::ofstream(file, std::ios::binary) << std::string(33 * 20000, '\xd4');
  sim->Update([](sim::Scenario& s) { s.framePeriod = std::chrono::milliseconds(2); });
  sim->SendCodes("1b", sim::Anchor::TransmitStart, 200ms);
  ASSERT_TRUE(Run([&] { zqv.PlayFiles(file, 60000); }));
  const sim::Recording rec = sim->Snapshot();
  EXPECT_LT(rec.transmits.at(0).data.size(), 20000u * 38 / 2);
  EXPECT_EQ(zqv.GetDTMF(), "1b");
  std::remove(file.c_str());
}

TEST_F(VoiceCall, DtmfDigitsEndAtTheEndOfInput) {
  sim->SendCodes("12#", sim::Anchor::Now, 100ms);
  EXPECT_FALSE(Run([&] { zqv.WaitDTMF(4, 10000); }));
  EXPECT_EQ(zqv.GetDTMF(), "12");
  sim->SendCodes("123", sim::Anchor::Now, 100ms);
  EXPECT_TRUE(Run([&] { zqv.WaitDTMF(3, 10000); }));
  EXPECT_EQ(zqv.GetDTMF(), "123");
  EXPECT_TRUE(Run([&] { zqv.HangUp(); }));
  EXPECT_FALSE(Close());
  EXPECT_FALSE(zqv.IsPortOpen());
}

class Recording : public CallFixture {
 protected:
  static sim::Scenario WithVoice() {
    sim::Scenario s;
    s.framePeriod = std::chrono::microseconds(2000);
    s.receiveVoice = std::string("\xfe\xfe\x10\x01\x10\x10\x02", 7);
    s.receiveUseSub = true;
    return s;
  }
  Recording() : CallFixture(WithVoice()) {}
  void SetUp() override { ASSERT_TRUE(Open()); }
  // Runs a record request directly on the worker: no component method asks for one.
  bool RunRecord(std::int32_t timeout) {
    return Run(
        [&] { TZQVInside::Worker(zqv).Post(worker_queue::UM_RECORD, {.timeout = timeout}); });
  }
};

TEST_F(Recording, TheModemsVoiceIsKeptByteForByte) {
  sim->SendCodes("s", sim::Anchor::ReceiveStart, 300ms);
  EXPECT_TRUE(RunRecord(30000));
  const sim::Recording rec = sim->Snapshot();
  ASSERT_EQ(rec.receives.size(), 1u);
  const std::string received = TZQVInside::Link(zqv).ReceivedData();
  ASSERT_GE(received.size(), 7u);
  EXPECT_EQ(received.substr(0, 7), std::string("\xfe\xfe\x10\x01\x10\x10\x02", 7));
  // "AT\r" asked the modem once to end the receive.
  const std::string wire = rec.wire;
  EXPECT_EQ(wire.substr(wire.find("AT#VRX\r") + 7), "AT\r");
}

TEST_F(Recording, ABusyToneAbortsTheReceive) {
  sim->SendCodes("b", sim::Anchor::ReceiveStart, 100ms);
  EXPECT_TRUE(RunRecord(30000));
  EXPECT_TRUE(sim->WaitForReceiveEnd(2s));
}

}  // namespace
}  // namespace zqv
