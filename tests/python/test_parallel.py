"""The package in worker processes: its errors, records and enums pickle,
so results and failures cross multiprocessing and Dask as they are."""
import multiprocessing
import pickle

import pytest

import morbex

LEGACY = "16L5yRNPTuciSgXGHqYwn9N6NeoKqopAu"
ECASH = "ecash:qqqsyqcyq5rqwzqfpg9scrgwpugpzysnzsj7d7w4se"
TOKEN = "bitcoincash:zr6m7j9njldwwzlg9v7v53unlr4jkmx6eycnjehshe"
# Accepted and refused texts, the refused ones for different reasons.
TEXTS = [LEGACY, "hello", ECASH, "", "1Wh4bh", "LKKHMBjCU89fyFNgSRprDoD8Jb25N8uWvd", TOKEN, b"\xff"]


def outcome(result):
    """A result of get_all_formats_many as plain data: Errors compare by
    identity, so by their class, code and message here."""
    if isinstance(result, BaseException):
        return type(result), result.code, str(result)
    return result


def with_note():
    error = morbex.Error(morbex.ErrorCode.CHECKSUM_FAILED, "checksum verification failed")
    error.add_note("in row 7")
    return error


@pytest.mark.parametrize(
    "value",
    [
        morbex.Error(morbex.ErrorCode.UNKNOWN_ADDRESS_TYPE, "unknown address type: 48"),
        with_note(),
        morbex.describe(TOKEN),
        morbex.describe(LEGACY),
        morbex.diagnose("1BpEi6DfDAUFd7GtittLSdBeYJvcoaV0gu"),
        morbex.decode_any_prefix("etoken:qqqsyqcyq5rqwzqfpg9scrgwpugpzysnzsuqyucj5w"),
        morbex.get_all_formats(LEGACY),
        *[member for enum in (morbex.ErrorCode, morbex.Form, morbex.Network, morbex.TextForm,
                              morbex.Currency, morbex.AddressType, morbex.DiagnosedForm) for member in enum],
    ],
    ids=repr,
)
@pytest.mark.parametrize("protocol", [0, pickle.DEFAULT_PROTOCOL, pickle.HIGHEST_PROTOCOL])
def test_values_pickle(value, protocol):
    got = pickle.loads(pickle.dumps(value, protocol))
    assert type(got) is type(value)
    if isinstance(value, morbex.Error):
        assert (got.code, got.message, str(got), repr(got)) == (value.code, value.message, str(value), repr(value))
        assert type(got.code) is morbex.ErrorCode
        assert getattr(got, "__notes__", None) == getattr(value, "__notes__", None)
    else:
        assert got == value and repr(got) == repr(value)


def test_an_error_pickles_after_it_was_raised():
    try:
        morbex.get_all_formats("hello")
    except morbex.Error as error:
        got = pickle.loads(pickle.dumps(error))
    assert (got.code, str(got)) == (morbex.ErrorCode.UNABLE_TO_DECODE_ADDRESS, "unable to decode address")


# fork shares the loaded library with the workers; spawn (and forkserver,
# the default of later Pythons) imports the package anew in each.
@pytest.mark.parametrize("method", ["fork", "spawn"])
def test_pool_maps_the_batch_call(method):
    lists = [TEXTS, ["hello"], [], TEXTS[::-1]]
    with multiprocessing.get_context(method).Pool(2) as pool:
        # a timeout: an unpicklable result would leave the pool waiting forever
        got = pool.map_async(morbex.get_all_formats_many, lists).get(timeout=60)
        with pytest.raises(morbex.Error) as raised:
            pool.apply_async(morbex.get_all_formats, ("hello",)).get(timeout=60)
    assert [[outcome(r) for r in results] for results in got] == [
        [outcome(r) for r in morbex.get_all_formats_many(texts)] for texts in lists
    ]
    assert raised.value.code is morbex.ErrorCode.UNABLE_TO_DECODE_ADDRESS


# tornado under distributed 2022.12 warns of its own event loop handling.
@pytest.mark.filterwarnings("ignore::DeprecationWarning")
def test_dask_cluster_converts_a_csv_column(tmp_path):
    """Two worker processes read a CSV column of addresses and refused
    texts; the results stay in the workers, which count them; a sample
    comes back, and an error raised in a worker arrives with its code."""
    dd = pytest.importorskip("dask.dataframe")
    distributed = pytest.importorskip("distributed")
    import pandas as pd

    texts = [t for t in TEXTS if isinstance(t, str)] * 25
    csv = tmp_path / "addresses.csv"
    csv.write_text("id,address\n" + "".join(f"{i},{t}\n" for i, t in enumerate(texts)))
    local = morbex.get_all_formats_many(texts)
    want_errors = sum(isinstance(r, morbex.Error) for r in local)

    def convert(column):
        return pd.Series(morbex.get_all_formats_many(column.tolist()), index=column.index, dtype=object)

    def count(results):
        errors = sum(isinstance(r, morbex.Error) for r in results)
        return pd.DataFrame({"errors": [errors], "converted": [len(results) - errors]})

    with distributed.LocalCluster(
        n_workers=2, threads_per_worker=1, processes=True, dashboard_address=None, silence_logs=40
    ) as cluster, distributed.Client(cluster) as client:
        # Empty fields are the empty text, not a missing value.
        frame = dd.read_csv(csv, blocksize=len(csv.read_bytes()) // 3, dtype=str, keep_default_na=False)
        assert frame.npartitions > 1
        results = frame["address"].map_partitions(convert, meta=("address", object)).persist()
        distributed.wait(results)
        assert len(client.has_what()) == 2
        counts = results.map_partitions(count, meta={"errors": int, "converted": int}).sum().compute()
        assert (counts["errors"], counts["converted"]) == (want_errors, len(texts) - want_errors)
        # The records and the Errors themselves, back from the workers.
        sample = results.partitions[0].compute()
        assert [outcome(r) for r in sample] == [outcome(r) for r in local[: len(sample)]]
        with pytest.raises(morbex.Error) as raised:
            client.submit(morbex.get_all_formats, "LKKHMBjCU89fyFNgSRprDoD8Jb25N8uWvd").result(timeout=60)
    assert (raised.value.code, str(raised.value)) == (morbex.ErrorCode.UNKNOWN_ADDRESS_TYPE, "unknown address type: 48")
