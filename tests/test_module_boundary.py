"""The shape of the extension module: its classes, their docstrings and how failures surface."""

import inspect

import _internal_r
import pytest
from _internal_r import CheckPicker, NoiseModel, PyMetric

CIRCUIT = [("H", [0]), ("CNOT", [0, 1])]


def test_module_holds_exactly_the_three_classes_in_registration_order():
    public = [name for name in vars(_internal_r) if not name.startswith("__")]
    assert public == ["CheckPicker", "PyMetric", "NoiseModel"]
    assert _internal_r.__doc__ == ""


@pytest.mark.parametrize(
    "method, signature, text",
    [
        ("copy", "($self)", "Makes a copy of the CheckPicker"),
        ("get_circuit", "($self)", "Returns a python compatible description of the current circuit"),
        ("get_virtual_zs", "($self)", "Returns the virtual CZs stored for each of the currentl checks"),
    ],
)
def test_method_docstrings_and_signatures(method, signature, text):
    function = getattr(CheckPicker, method)
    assert function.__text_signature__ == signature
    assert function.__doc__ == text
    assert list(inspect.signature(function).parameters) == ["self"]


def test_constructor_signature():
    assert list(inspect.signature(CheckPicker).parameters) == [
        "circuit", "nqubits", "measured_qubits", "stabilizer_group", "check_qubits", "virtual_zs",
    ]
    assert not CheckPicker.__doc__
    assert NoiseModel.__doc__ == "The actual python binded interface (can't pybind enums)"
    assert not PyMetric.__doc__


@pytest.mark.parametrize("cls", [PyMetric, NoiseModel])
def test_value_classes_have_no_constructor(cls):
    with pytest.raises(TypeError):
        cls()


@pytest.mark.parametrize("cls", [CheckPicker, PyMetric, NoiseModel])
def test_classes_cannot_be_subclassed(cls):
    with pytest.raises(TypeError):
        type("Sub", (cls,), {})


def test_instances_have_no_dict():
    picker = CheckPicker(CIRCUIT, None, None, None, None, None)
    assert not hasattr(picker, "__dict__")
    with pytest.raises(AttributeError):
        picker.anything = 1


def test_fatal_error_is_a_base_exception_but_not_an_exception(fatal_error):
    assert issubclass(fatal_error, BaseException)
    assert not issubclass(fatal_error, Exception)
    with pytest.raises(BaseException) as caught:
        try:
            CheckPicker([("cz", [0, 1])], None, None, None, None, None)
        except Exception:  # noqa: BLE001 - must not catch it
            pytest.fail("the fatal error was caught as an Exception")
    assert type(caught.value) is fatal_error
    assert str(caught.value) == "Unknown gate cz"


@pytest.mark.parametrize(
    "call, exception",
    [
        (lambda p: p.copy(1), TypeError),
        (lambda p: p.get_circuit(extra=1), TypeError),
        (lambda p: p.get_virtual_zs(None), TypeError),
    ],
)
def test_surplus_arguments_are_refused(call, exception):
    picker = CheckPicker(CIRCUIT, None, None, None, None, None)
    with pytest.raises(exception):
        call(picker)


class Raises(Exception):
    """A caller's own exception, to be told apart from any the module could raise."""


class Hostile:
    """A sequence of `items` whose named protocol method raises the given exception."""

    def __init__(self, items, method=None, error=None):
        self.items, self.method, self.error = items, method, error

    def _maybe_raise(self, method):
        if method == self.method:
            raise self.error

    def __len__(self):
        self._maybe_raise("__len__")
        return len(self.items)

    def __getitem__(self, index):
        self._maybe_raise("__getitem__")
        return self.items[index]

    def __iter__(self):
        self._maybe_raise("__iter__")
        return iter(self.items)


class HostileNumber:
    def __init__(self, error):
        self.error = error

    def __index__(self):
        raise self.error

    def __float__(self):
        raise self.error


PICKER = CheckPicker(CIRCUIT, 3, [0, 1], None, None, None)


# For each argument, a call whose conversion of that argument meets the caller's exception.
HOSTILE_CALLS = {
    "circuit": lambda e: CheckPicker(Hostile(CIRCUIT, "__len__", e), None, None, None, None, None),
    "measured_qubits": lambda e: CheckPicker(CIRCUIT, None, Hostile([0], "__iter__", e), None, None, None),
    "check_qubits": lambda e: CheckPicker(CIRCUIT, None, None, None, [HostileNumber(e)], None),
    "nqubits": lambda e: CheckPicker(CIRCUIT, HostileNumber(e), None, None, None, None),
    "wires": lambda e: PICKER.copy().set_support(Hostile([(-1, 0)], "__len__", e), [1]),
    "paulis": lambda e: PICKER.copy().set_support([(-1, 0)], Hostile([1], "__len__", e)),
    "vec": lambda e: PICKER.evaluate(Hostile([True], "__len__", e)),
    "qbit_index": lambda e: PICKER.get_wires(HostileNumber(e)),
    "noise_models": lambda e: PICKER.copy().set_evaluation_data(Hostile([], "__len__", e), PyMetric.gamma(), 2),
    "proba": lambda e: NoiseModel.uniform_depolarizing(HostileNumber(e)),
    "nshots": lambda e: PyMetric.logical_error_rate(HostileNumber(e)),
}


@pytest.mark.parametrize("error", [KeyboardInterrupt(), Raises("boom")], ids=["KeyboardInterrupt", "own"])
@pytest.mark.parametrize("argument", HOSTILE_CALLS)
def test_a_callers_exception_in_a_protocol_method_propagates(argument, error):
    """Whatever a caller's __len__, __iter__, __index__ or __float__ raises reaches the caller as is,
    KeyboardInterrupt included, with the argument named; nothing is swallowed or replaced."""
    with pytest.raises(type(error)) as caught:
        HOSTILE_CALLS[argument](error)
    assert caught.value is error
    assert f"argument '{argument}'" in caught.value.__notes__
