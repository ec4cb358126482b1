#!/usr/bin/python3
"""Cross-checks the TDS fixture with a second, independent client (python-tds).

Usage: check_with_pytds.py PATH_TO_velkora-erp-fixture
Starts the fixture on a free port, runs queries with and without parameters, and
always stops the fixture. Exits non-zero on any failure.
"""
import ctypes
import datetime
import select
import signal
import subprocess
import sys

import pytds

USER, PASSWORD, DATABASE = "eta", "Gizli*123", "ETA_TEST"


def die_with_parent():
    # The fixture must not outlive this script, even if the script is killed.
    PR_SET_PDEATHSIG = 1
    ctypes.CDLL("libc.so.6", use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGTERM)


def start_fixture(exe):
    proc = subprocess.Popen([exe, "--port", "0"], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                            preexec_fn=die_with_parent)
    ready, _, _ = select.select([proc.stdout], [], [], 30)
    line = proc.stdout.readline().strip() if ready else ""
    prefix = "Listening on 127.0.0.1:"
    if not line.startswith(prefix):
        proc.kill()
        proc.wait()
        raise RuntimeError("fixture did not start: %r %s" % (line, proc.stderr.read()))
    return proc, int(line[len(prefix):])


def connect(port, **extra):
    return pytds.connect(server="127.0.0.1", port=port, database=DATABASE, user=USER, password=PASSWORD,
                         login_timeout=5, timeout=30, autocommit=True, **extra)


def check(label, got, expected):
    if got != expected:
        raise AssertionError("%s: expected %r, got %r" % (label, expected, got))
    print("ok:", label)


def run_checks(port):
    with connect(port) as conn:
        cur = conn.cursor()

        cur.execute("SELECT STKKOD, STKCINSI FROM STKKART WHERE STKKOD = '1002'")
        check("plain select with Turkish text", cur.fetchall(), [("1002", "O'NEIL ÇİKOLATA 80 G")])

        cur.execute("SELECT STKCINSI FROM STKKART WHERE STKKOD = %s", ("1006",))
        check("string parameter", cur.fetchall(), [("İNCE BELLİ ÇAY BARDAĞI 6'LI",)])

        cur.execute("SELECT COUNT(*) FROM STKFIYAT WHERE STKFIYNO = %s AND STKFIYTUTAR > %s", (2, 100.5))
        check("int and float parameters", cur.fetchone()[0], 19)

        cur.execute("SELECT SIPFISEVRAKNO1 FROM websis_siparis WHERE KAYIT_TARIHI >= %s AND KAYIT_TARIHI < %s "
                    "ORDER BY KAYIT_TARIHI", (datetime.datetime(2025, 1, 1), datetime.datetime(2025, 2, 1)))
        check("datetime parameters", [r[0] for r in cur.fetchall()], ["SIP000005", "SIP000006"])

        cur.execute("SELECT STKKOD FROM STKKART WHERE STKCINSI LIKE %s ORDER BY STKKOD", ("%çikolata%",))
        check("Turkish case-insensitive LIKE", [r[0] for r in cur.fetchall()], ["1001", "1002"])

        cur.execute("SELECT TOP (1) KAYIT_TARIHI, GENEL_TOP, SIPARIS_DRM FROM websis_siparis ORDER BY KAYIT_TARIHI")
        check("datetime, float and int columns", cur.fetchone(),
              (datetime.datetime(2024, 11, 4, 9, 15), 1250.5, 0))

        cur.execute("SELECT STKBIRIM2, STKDISMENSEI FROM STKKART WHERE STKKOD = '1005'")
        check("NULLs", cur.fetchone(), (None, None))

        cur.execute("SELECT X.STKFIYTUTAR FROM (SELECT STKFIYTUTAR, ROW_NUMBER() OVER (ORDER BY STKFIYITEMNO) AS RN "
                    "FROM STKFIYAT WHERE STKFIYSTKKOD = %s AND STKFIYNO = 2) X WHERE X.RN = 2", ("1001",))
        check("ROW_NUMBER in a derived table", cur.fetchone()[0], 4.5)

        for sql, number, text in [("SELECT * FROM NOPE", 208, "Invalid object name 'NOPE'."),
                                  ("SELECT NOPE FROM STKKART", 207, "Invalid column name 'NOPE'."),
                                  ("SELEC 1", 102, "Incorrect syntax near 'SELEC'.")]:
            try:
                cur.execute(sql)
                raise AssertionError("no error for " + sql)
            except pytds.ProgrammingError as e:
                check("error %d" % number, (e.msg_no, e.text), (number, text))

        cur.execute("SELECT COUNT(*) FROM CARKART")
        check("connection usable after errors", cur.fetchone()[0], 10)

    # Small packets: the reply to a long query spans many of them.
    with connect(port, blocksize=512) as conn:
        cur = conn.cursor()
        long_text = "ğ" * 3000
        cur.execute("SELECT %s AS T", (long_text,))
        check("3000 characters through 512-byte packets", cur.fetchone()[0], long_text)

    try:
        pytds.connect(server="127.0.0.1", port=port, database=DATABASE, user=USER, password="wrong", login_timeout=5)
        raise AssertionError("login with a wrong password succeeded")
    except pytds.Error as e:
        check("wrong password", "Login failed for user 'eta'." in str(e), True)


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    proc, port = start_fixture(sys.argv[1])
    try:
        run_checks(port)
    finally:
        proc.terminate()
        try:
            proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
    if proc.returncode != 0:
        print("fixture exited with", proc.returncode)
        return 1
    print("1 passed, 0 failed")
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except Exception as e:  # any failure is a test failure
        print("FAILED:", e)
        print("0 passed, 1 failed")
        sys.exit(1)
