"""The shape of the extension module: its classes, their docstrings and how failures surface."""

import inspect

import pytest

import _internal_r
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
